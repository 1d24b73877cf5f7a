# Makes the tests' homes afresh (the ctest entry test_homes): for every entry named in LIST,
# ROOT/<entry>/ with home, config, cache, data and state, and runtime of mode 0700 as
# XDG_RUNTIME_DIR must be.
#   cmake -DROOT=DIR -DLIST=FILE -P test-homes.cmake
file(REMOVE_RECURSE ${ROOT})
file(STRINGS ${LIST} tests)
foreach(test IN LISTS tests)
  foreach(folder home config cache data state runtime)
    file(MAKE_DIRECTORY ${ROOT}/${test}/${folder})
  endforeach()
  file(CHMOD ${ROOT}/${test}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endforeach()
