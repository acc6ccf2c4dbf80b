#pragma once

#include <juce_core/juce_core.h>

/** The project's own test plugins, by file. */
struct DemoPlugins
{
    juce::String painterVst3;
    juce::String vst2;
    juce::String shell;
    juce::String noEditor;
};

/** Lays out an example user of the host: the host data folder (hostFolder)
    with both favorites documents and a plugin cache, and preset files for the
    test plugins under <home>/Presets. The favorites
    cover the ways a favorite can go: thumbnails made from files and from the
    cache, one regenerated at its own missing path, a shell sub-plugin chosen by
    name, and failures (no editor, missing plugin, broken preset).

    Needs JUCE's GUI subsystem (the cache is made by scanning the plugins).
    Returns an empty string on success, else what went wrong.
*/
juce::String createDemoHostFolder (const juce::File& home, const juce::File& hostFolder, const DemoPlugins& plugins);

/** The band colours that the two painter presets store in their state. */
constexpr juce::uint32 demoSunsetColour = 0xffff8000;
constexpr juce::uint32 demoOceanColour = 0xff008080;
