#pragma once

#include <juce_core/juce_core.h>

namespace testing_support
{
/** A temporary home folder for one test. While it exists, HOME and
    XDG_CONFIG_HOME of this process (and of the processes it starts) point into
    it, so the host data folder is <sandbox>/.config/Kivrel/Host. The previous
    values come back and the folder is deleted when the sandbox goes.
*/
class Sandbox final
{
public:
    Sandbox();
    ~Sandbox();

    juce::File getHome() const
    {
        return home.getFile();
    }
    juce::File getHostDataFolder() const;

    /** Writes text to a file below the sandbox, creating folders as needed. */
    juce::File writeFile (const juce::String& relativePath, const juce::String& text) const;

private:
    juce::TemporaryFile home;
    juce::String previousHome, previousConfigHome;
    bool hadConfigHome = false;

    JUCE_DECLARE_NON_COPYABLE (Sandbox)
};

/** Reads a file's raw bytes, for byte-for-byte comparisons. */
juce::MemoryBlock readBytes (const juce::File& file);
} // namespace testing_support
