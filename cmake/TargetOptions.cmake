# What every target of ours is built with: the warnings (cmake/CompilerWarnings.cmake), and the
# sanitizers and the fuzzing instrumentation when they are switched on (cmake/Sanitizers.cmake,
# cmake/Fuzzing.cmake).
add_library(vellomar_options INTERFACE)
add_library(vellomar::options ALIAS vellomar_options)
target_link_libraries(vellomar_options INTERFACE vellomar::sanitizers vellomar::warnings)

# Every target of ours calls this once it is made, the libraries too: a fuzzer sees coverage,
# and the sanitizers check, only in code built with them. Private, as each user of a library
# calls this itself.
function(vellomar_target_options target)
  target_link_libraries(${target} PRIVATE vellomar::options)
endfunction()
