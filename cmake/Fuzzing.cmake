# Settings of a fuzzing build: every target, the JUCE modules included, is
# compiled with libFuzzer's coverage instrumentation, AddressSanitizer and
# UndefinedBehaviorSanitizer, so that the fuzzers see into the parser and a
# fault anywhere stops the run. Such a build lives in a folder of its own,
# configured with clang (CMakePresets.json's "fuzz" preset, scripts/fuzz).

if (NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message (FATAL_ERROR "THUMBGEN_BUILD_FUZZERS needs clang (the fuzz preset sets it)")
endif()

# The sanitizers' flags are those of the sanitizer build (cmake/Sanitizers.cmake);
# the optimisation is the build type's (RelWithDebInfo in the "fuzz" preset),
# for speed, with its debug information for the findings' stacks.
add_compile_options (${THUMBGEN_SANITIZER_FLAGS} -fsanitize=fuzzer-no-link)
add_link_options (-fsanitize=address,undefined)
