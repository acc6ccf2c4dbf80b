#pragma once

// What a test plugin saw, written for the tests that load it.
//
// When the environment variable THUMBGEN_TEST_PLUGIN_REPORT names a file, every
// test plugin appends one line per event to it (each line written at once, with
// a single write, and ended by "\n"):
//
//   created <name> marker=<marker>
//       when an instance is made: VSTPluginMain of a VST2 plugin (each call,
//       also those a host makes while it scans the file), the processor's
//       constructor of the VST3 plugin. <marker> is the text of the file
//       $XDG_CONFIG_HOME/Kivrel/Host/ThumbnailGenerator-Loading.txt (with
//       $HOME/.config in place of an unset or empty XDG_CONFIG_HOME) as it is at
//       that moment, line breaks turned into spaces and trailing spaces
//       dropped, or "(none)" when the file does not exist.
//
//   closed <name> marker=<marker>
//       when an instance goes: effClose of a VST2 plugin, the processor's
//       destructor of the VST3 plugin; <marker> as above.
//
//   prepare <name> rate=<sampleRate> block=<blockSize>
//       when the instance is prepared for playback: effMainsChanged with 1 for
//       VST2, using the last effSetSampleRate and effSetBlockSize values, and
//       prepareToPlay for VST3, with the values it is given. The rate is written
//       in the shortest form ("44100", "48000.5").
//
//   editor <name>
//       when the host opens the instance's editor: effEditOpen of a VST2 plugin
//       that has one.
//
// <name> is the plugin's own name ("Kivrel Test VST2", "Kivrel Shell Beta",
// "Kivrel Test Shell" for a shell instance itself, ...).
//
// Plain C++ so that the VST2 plugins, which use no JUCE, can share it.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace test_plugin_report
{
inline std::string getEnvironment (const char* name)
{
    const auto* value = std::getenv (name);
    return value != nullptr ? std::string (value) : std::string();
}

/** The crash marker's text as the report shows it, or "(none)". */
inline std::string readCrashMarker()
{
    auto configHome = getEnvironment ("XDG_CONFIG_HOME");

    if (configHome.empty())
        configHome = getEnvironment ("HOME") + "/.config";

    std::ifstream stream (configHome + "/Kivrel/Host/ThumbnailGenerator-Loading.txt", std::ios::binary);

    if (! stream)
        return "(none)";

    std::string text ((std::istreambuf_iterator<char> (stream)), std::istreambuf_iterator<char>());

    for (auto& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';

    while (! text.empty() && text.back() == ' ')
        text.pop_back();

    return text;
}

inline void appendLine (const std::string& line)
{
    const auto path = getEnvironment ("THUMBGEN_TEST_PLUGIN_REPORT");

    if (path.empty())
        return;

    if (auto* file = std::fopen (path.c_str(), "ab"))
    {
        const auto text = line + "\n";
        std::fwrite (text.data(), 1, text.size(), file);
        std::fclose (file);
    }
}

inline void reportCreated (const std::string& pluginName)
{
    appendLine ("created " + pluginName + " marker=" + readCrashMarker());
}

inline void reportClosed (const std::string& pluginName)
{
    appendLine ("closed " + pluginName + " marker=" + readCrashMarker());
}

inline void reportEditorOpened (const std::string& pluginName)
{
    appendLine ("editor " + pluginName);
}

inline void reportPrepare (const std::string& pluginName, double sampleRate, int blockSize)
{
    char rate[64] = {};
    std::snprintf (rate, sizeof (rate), "%.15g", sampleRate);
    appendLine ("prepare " + pluginName + " rate=" + rate + " block=" + std::to_string (blockSize));
}
} // namespace test_plugin_report
