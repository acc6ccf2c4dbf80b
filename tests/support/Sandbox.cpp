#include "Sandbox.h"

#include <cstdlib>

namespace testing_support
{
Sandbox::Sandbox()
    : home ("thumbgen-home")
{
    home.getFile().createDirectory();

    previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    hadConfigHome = std::getenv ("XDG_CONFIG_HOME") != nullptr;
    previousConfigHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    setenv ("HOME", getHome().getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", getHome().getChildFile (".config").getFullPathName().toRawUTF8(), 1);
}

Sandbox::~Sandbox()
{
    setenv ("HOME", previousHome.toRawUTF8(), 1);

    if (hadConfigHome)
        setenv ("XDG_CONFIG_HOME", previousConfigHome.toRawUTF8(), 1);
    else
        unsetenv ("XDG_CONFIG_HOME");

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

juce::MemoryBlock readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}
} // namespace testing_support
