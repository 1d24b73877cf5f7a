# Warnings for our own targets; third-party code is never built here. They are errors only in
# the developer presets: another compiler or build type may warn where ours does not, and a
# user's build should not stop for that.
option(VELLOMAR_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

add_library(vellomar_warnings INTERFACE)
add_library(vellomar::warnings ALIAS vellomar_warnings)
target_compile_options(vellomar_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wnull-dereference -Wformat=2)
if(VELLOMAR_WARNINGS_AS_ERRORS)
  target_compile_options(vellomar_warnings INTERFACE -Werror)
endif()
