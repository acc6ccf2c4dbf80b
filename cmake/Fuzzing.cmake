# Settings of a fuzzing build: every target, the JUCE modules included, is
# compiled with libFuzzer's coverage instrumentation, AddressSanitizer and
# UndefinedBehaviorSanitizer, so that the fuzzers see into the parser and a
# fault anywhere stops the run. Such a build lives in a folder of its own,
# configured with clang (see scripts/fuzz).

if (NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message (FATAL_ERROR "THUMBGEN_BUILD_FUZZERS needs clang (configure with CC=clang CXX=clang++)")
endif()

set (THUMBGEN_SANITIZER_FLAGS
    -fsanitize=address,undefined
    -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer
    -g)

add_compile_options (${THUMBGEN_SANITIZER_FLAGS} -fsanitize=fuzzer-no-link)
add_link_options (-fsanitize=address,undefined)
