# The sanitizers of the two instrumented builds: THUMBGEN_SANITIZERS (below) and
# the fuzzing build (cmake/Fuzzing.cmake). A finding of undefined behaviour ends
# the process in both, as an AddressSanitizer finding does.
set (THUMBGEN_SANITIZER_FLAGS
    -fsanitize=address,undefined
    -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)

# THUMBGEN_SANITIZERS=ON builds everything (the JUCE host library, the tool, the
# test plugins and the tests) with those sanitizers. Meant for a Debug build,
# where JUCE's assertions and leak detector are on.
#
# In this build a failed jassert ends the process: cmake/JuceAssertionHook.h,
# included ahead of every C++ file, makes JUCE write its "JUCE Assertion failure
# in <file>:<line>" line and then abort, so that an assertion fails the test that
# hit it (with ASAN_OPTIONS=handle_abort=1 the sanitizer prints the stack), unless
# the assertion is listed in the file named by THUMBGEN_JUCE_ASSERTION_SUPPRESSIONS.
# Without this, JUCE only logs the line, or traps when a debugger is attached. The
# leak detector reports through the same assertion at exit, so a leaked JUCE
# object fails the test process too. The test preset "sanitize" in
# CMakePresets.json sets the sanitizers' options and suppressions for a run.
#
# The optimiser runs at -O1: the suite runs about twice as fast as at -O0 and
# the sanitizers still see every access.

option (THUMBGEN_SANITIZERS "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if (THUMBGEN_SANITIZERS)
    if (MSVC)
        message (FATAL_ERROR "THUMBGEN_SANITIZERS needs GCC or Clang")
    endif()

    if (NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
        message (WARNING "THUMBGEN_SANITIZERS is meant for CMAKE_BUILD_TYPE=Debug (JUCE assertions and leak detector)")
    endif()

    add_compile_options (${THUMBGEN_SANITIZER_FLAGS} -O1)
    add_link_options (-fsanitize=address,undefined)

    # JUCE's recommended flags add -O0 for Debug after the options above.
    set_property (TARGET juce_recommended_config_flags APPEND PROPERTY INTERFACE_COMPILE_OPTIONS -O1)

    add_compile_options ("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/JuceAssertionHook.h>")
endif()
