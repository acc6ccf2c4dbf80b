/*
 * Redirects the home and host data folders of this process into a temporary folder, and undoes it
 * afterwards. The constructor saves the old environment before changing it; the destructor drops
 * the override and puts the variables back before it deletes the folder. The environment belongs
 * to the whole process, so sandboxes that overlap must end in reverse order.
 */
#include "Sandbox.h"
#include "host/HostDataFolder.h"

#include <cstdlib>

namespace testing_support
{
Sandbox::Sandbox()
    : home ("thumbgen-home")
{
    // TemporaryFile only picks a free path, so the folder has to be made here.
    home.getFile().createDirectory();

    previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    // An unset variable differs from an empty one, which the saved string alone cannot tell.
    hadConfigHome = std::getenv ("XDG_CONFIG_HOME") != nullptr;
    previousConfigHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    setEnvironmentVariable ("HOME", getHome().getFullPathName());
    setEnvironmentVariable ("XDG_CONFIG_HOME", getHome().getChildFile (".config").getFullPathName());

    hostDataFolder = std::make_unique<HostDataFolder::ScopedOverride> (getHostDataFolder());
}

Sandbox::~Sandbox()
{
    hostDataFolder.reset();
    setEnvironmentVariable ("HOME", previousHome);

    if (hadConfigHome)
        setEnvironmentVariable ("XDG_CONFIG_HOME", previousConfigHome);
    else
        removeEnvironmentVariable ("XDG_CONFIG_HOME");

    // Files or folders that a test left read-only could otherwise stop the deletion.
    getHome().setReadOnly (false, true);
    getHome().deleteRecursively();
}

juce::File Sandbox::getHostDataFolder() const
{
    return getHome().getChildFile (".config").getChildFile ("Kivrel").getChildFile ("Host");
}

juce::File Sandbox::writeFile (const juce::String& relativePath, const juce::String& text) const
{
    auto file = getHome().getChildFile (relativePath);
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text, false, false, nullptr);
    return file;
}

void setEnvironmentVariable (const char* name, const juce::String& value)
{
#if JUCE_WINDOWS
    _putenv_s (name, value.toRawUTF8());
#else
    setenv (name, value.toRawUTF8(), 1);
#endif
}

void removeEnvironmentVariable (const char* name)
{
#if JUCE_WINDOWS
    _putenv_s (name, ""); // an empty value removes the variable
#else
    unsetenv (name);
#endif
}

juce::MemoryBlock readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    // A file that cannot be read gives an empty block, just as an empty file does.
    file.loadFileAsData (block);
    return block;
}
} // namespace testing_support
