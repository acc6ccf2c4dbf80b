#pragma once

/*  Included ahead of every C++ file of the sanitizer build (see
    cmake/Sanitizers.cmake), before any JUCE header, so that JUCE's failed
    jassert calls the function below instead of only logging.

    A failed assertion writes "JUCE Assertion failure in <file>:<line>" and
    aborts the process, so the test that hit it fails (with
    ASAN_OPTIONS=handle_abort=1 the sanitizer prints the stack). The leak
    detector reports through the same assertion when the process ends.

    The exception: an assertion listed, as "<file name>:<line>", in the file
    that THUMBGEN_JUCE_ASSERTION_SUPPRESSIONS names. Only JUCE assertions that
    fire on a condition the tool handles at run time (a failed write, say)
    belong there; see tests/sanitizers/juce-assertions.supp.
*/

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace thumbgen_sanitizers
{
inline bool isSuppressedAssertion (const char* file, int line)
{
    const char* const listPath = std::getenv ("THUMBGEN_JUCE_ASSERTION_SUPPRESSIONS");

    if (listPath == nullptr)
        return false;

    const char* name = std::strrchr (file, '/');
    name = name != nullptr ? name + 1 : file;

    char wanted[512];
    std::snprintf (wanted, sizeof (wanted), "%s:%d", name, line);

    auto* list = std::fopen (listPath, "r");

    if (list == nullptr)
        return false;

    char text[512];
    bool found = false;

    while (! found && std::fgets (text, sizeof (text), list) != nullptr)
    {
        text[std::strcspn (text, "#\r\n")] = 0;
        auto length = std::strlen (text);

        while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t'))
            text[--length] = 0;

        found = std::strcmp (text, wanted) == 0;
    }

    std::fclose (list);
    return found;
}

inline void onFailedAssertion (const char* file, int line)
{
    const auto suppressed = isSuppressedAssertion (file, line);
    std::fprintf (stderr, "JUCE Assertion failure in %s:%d%s\n", file, line, suppressed ? " (suppressed)" : "");

    if (! suppressed)
        std::abort();
}
} // namespace thumbgen_sanitizers

#define JUCE_LOG_CURRENT_ASSERTION ::thumbgen_sanitizers::onFailedAssertion (__FILE__, __LINE__);
