# libFuzzer builds (clang only). Every target of ours is instrumented for coverage and built
# with AddressSanitizer + UBSan through vellomar::sanitizers (so cmake/Sanitizers.cmake comes
# first), so that the library code the fuzzers reach is seen and checked; the fuzz programs
# themselves add -fsanitize=fuzzer for libFuzzer's main.
option(VELLOMAR_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(VELLOMAR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VELLOMAR_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  target_compile_options(vellomar_sanitizers INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  target_link_options(vellomar_sanitizers INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
  # The benchmarks would only measure the instrumentation.
  set(VELLOMAR_BUILD_BENCHMARKS OFF)
endif()
