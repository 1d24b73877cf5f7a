# Warnings for our own targets; third-party code is never built here. They are errors only in
# the developer presets: another compiler or build type may warn where ours does not, and a
# user's build should not stop for that.
option(VELLOMAR_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

function(vellomar_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wold-style-cast -Wcast-align -Woverloaded-virtual
                                           -Wnull-dereference -Wformat=2)
  if(VELLOMAR_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
