#pragma once

#include "host/HostDataFolder.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace testing_support
{
/** A temporary home folder for one test. While it exists, the host data folder
    of this process is <sandbox>/.config/Kivrel/Host on every platform (through
    HostDataFolder::ScopedOverride), and HOME and XDG_CONFIG_HOME point into the
    sandbox, so that processes started on Linux use the same folder. The
    previous values come back and the folder is deleted when the sandbox goes.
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
    std::unique_ptr<HostDataFolder::ScopedOverride> hostDataFolder;
    juce::String previousHome, previousConfigHome;
    bool hadConfigHome = false;

    JUCE_DECLARE_NON_COPYABLE (Sandbox)
};

/** Sets or removes a variable of this process's environment, which the
    processes it starts and the plugins it loads see as well. */
void setEnvironmentVariable (const char* name, const juce::String& value);
void removeEnvironmentVariable (const char* name);

/** Reads a file's raw bytes, for byte-for-byte comparisons. */
juce::MemoryBlock readBytes (const juce::File& file);
} // namespace testing_support
