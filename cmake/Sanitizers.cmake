# One switch for AddressSanitizer + UndefinedBehaviorSanitizer over every target of ours
# (they link vellomar::sanitizers through vellomar::options, cmake/TargetOptions.cmake).
option(VELLOMAR_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

add_library(vellomar_sanitizers INTERFACE)
add_library(vellomar::sanitizers ALIAS vellomar_sanitizers)

if(VELLOMAR_SANITIZE)
  target_compile_options(vellomar_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(vellomar_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
