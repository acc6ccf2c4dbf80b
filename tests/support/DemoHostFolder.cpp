/*
 * Builds the example in the order in which its parts depend on one another: folders, preset files,
 * the two favorites documents that name those files, and last the plugin cache, made by scanning
 * real plugin files. The first step that fails ends the work with a message, and what was written
 * before it stays on disk. The favorites refer to presets by path and the presets to plugins by
 * path, so a renamed file has to be changed in each place that names it.
 */
#include "DemoHostFolder.h"

#include "PresetFiles.h"
#include "plugins/PluginFileScanner.h"

namespace
{
using testing_support::makePainterMemoryBlockText;
using testing_support::writePresetFile;

/** The host's plugin cache for the plugins, scanned as the tool scans a file
    and recorded, as the host records them, under the path that was scanned (on
    Windows a VST3 bundle's, not its module's) with that path's time.
*/
juce::String createCache (const juce::File& cacheFile, const DemoPlugins& plugins)
{
    juce::AudioPluginFormatManager formats;
    PluginFileScanner::addFormats (formats);
    PluginCache scanned;
    PluginFileScanner scanner (formats, scanned, {});
    juce::KnownPluginList known;

    // The plugin without an editor is not scanned here, so the cache has no entry for it; its
    // preset still names its file directly.
    for (const auto& path : { plugins.painterVst3, plugins.vst2, plugins.shell })
    {
        const auto found = scanner.scan (path);

        if (found.empty())
            return "Could not scan " + path;

        // Each description is copied, as its path and time are changed before it is added. One
        // file can give several: a shell's sub-plugins all get the same path here and stay apart
        // in the list by their ids.
        for (auto description : found)
        {
            description.fileOrIdentifier = path;
            description.lastFileModTime = juce::File (path).getLastModificationTime();
            known.addType (description);
        }
    }

    // The null check has to come first, since the second operand writes through the pointer.
    if (auto xml = known.createXml(); xml == nullptr || ! xml->writeTo (cacheFile))
        return "Could not write " + cacheFile.getFullPathName();

    return {};
}
} // namespace

juce::String createDemoHostFolder (const juce::File& home, const juce::File& hostFolder, const DemoPlugins& plugins)
{
    const auto fxPresets = home.getChildFile ("Presets/FX");
    const auto instrumentPresets = home.getChildFile ("Presets/Instruments");

    // Missing parents are created as well, so Presets itself needs no call of its own, and a
    // folder that already exists counts as success.
    if (! hostFolder.createDirectory() || ! fxPresets.createDirectory() || ! instrumentPresets.createDirectory())
        return "Could not create the folders below " + home.getFullPathName();

    // The chain stops at the first write that fails. Three entries are meant to be unusual:
    // Vanished Reverb names a plugin file that is not created here, Broken Pad leaves its settings
    // element unclosed so that it does not parse as XML, and Already There.jpg is an empty file
    // that merely exists. Creating that one also makes the Pictures folder.
    const auto ok =
        writePresetFile (fxPresets.getChildFile ("Painter Sunset.kpreset"), plugins.painterVst3, "Kivrel Test Painter",
                         makePainterMemoryBlockText (demoSunsetColour))
        && writePresetFile (fxPresets.getChildFile ("Painter Ocean.kpreset"), plugins.painterVst3,
                            "Kivrel Test Painter", makePainterMemoryBlockText (demoOceanColour))
        && writePresetFile (fxPresets.getChildFile ("Classic VST2.kpreset"), plugins.vst2, "Kivrel Test VST2")
        && writePresetFile (fxPresets.getChildFile ("Silent Helper.kpreset"), plugins.noEditor, "Kivrel Test No Editor")
        && writePresetFile (fxPresets.getChildFile ("Vanished Reverb.kpreset"),
                            home.getChildFile ("Plugins/Vanished Reverb.so").getFullPathName(), "Vanished Reverb")
        && writePresetFile (instrumentPresets.getChildFile ("Shell Beta Lead.kpreset"), plugins.shell,
                            "Kivrel Shell Beta")
        && instrumentPresets.getChildFile ("Broken Pad.kpreset")
               .replaceWithText ("<preset pluginPath=\"/plugins/Pad.so\"><settings></preset>")
        && home.getChildFile ("Pictures/Already There.jpg").create().wasOk();

    if (! ok)
        return "Could not write the preset files";

    // $FX, $INST and $HOME stand for the effect presets, the instrument presets
    // and the home folder. The instrument "Gamma" names a preset file that does
    // not exist, so its plugin is looked up in the cache by the preset's own name.
    const auto withPaths = [&] (const char* text)
    {
        // The longer $HOME/Pictures/ has to be replaced before $HOME, which would otherwise
        // consume its start and leave forward slashes where the platform uses another separator.
        // With the home /h, the image of Ocean becomes /h/Pictures/Ocean.jpg.
        return juce::String (text)
            .replace ("$FX", fxPresets.getFullPathName())
            .replace ("$INST", instrumentPresets.getFullPathName())
            .replace ("$HOME/Pictures/",
                      home.getChildFile ("Pictures").getFullPathName() + juce::File::getSeparatorString())
            .replace ("$HOME", home.getFullPathName())
            .replace ("\n", "\r\n");
    };

    // The first group covers the image attribute: Sunset has none, Ocean names a picture that is
    // not created above, and Done names the one that is. The note between the groups is neither a
    // group nor a preset.
    const auto fxText = withPaths (R"(<?xml version="1.0" encoding="UTF-8"?>
<kvrfavorites version="2">
  <kvrgroup name="Colour">
    <kvrpreset name="Sunset" file="$FX/Painter Sunset.kpreset"/>
    <kvrpreset name="Ocean" file="$FX/Painter Ocean.kpreset" image="$HOME/Pictures/Ocean.jpg"/>
    <kvrpreset name="Done" file="$FX/Painter Sunset.kpreset" image="$HOME/Pictures/Already There.jpg"/>
  </kvrgroup>
  <note>Kept as it is</note>
  <kvrgroup name="Utility">
    <kvrpreset name="VST2" file="$FX/Classic VST2.kpreset"/>
    <kvrpreset name="Silent" file="$FX/Silent Helper.kpreset"/>
    <kvrpreset name="Gone" file="$FX/Vanished Reverb.kpreset"/>
    <kvrpreset name="Factory bank" file="$FX/Factory.kxmlf"/>
  </kvrgroup>
</kvrfavorites>
)");

    const auto instrumentText = withPaths (R"(<?xml version="1.0" encoding="UTF-8"?>
<kvrfavorites version="2">
  <kvrgroup name="Leads">
    <kvrpreset name="Beta" file="$INST/Shell Beta Lead.kpreset"/>
    <kvrpreset name="Gamma" file="$INST/Kivrel Shell Gamma.kpreset"/>
    <kvrpreset name="Broken" file="$INST/Broken Pad.kpreset"/>
  </kvrgroup>
</kvrfavorites>
)");

    if (! hostFolder.getChildFile ("FXFavorites.xml").replaceWithText (fxText)
        || ! hostFolder.getChildFile ("InstFavorites.xml").replaceWithText (instrumentText))
        return "Could not write the favorites documents";

    // Its result is the result of the whole call, an empty string for success. The host folder
    // must exist by now, as the cache is written into it.
    return createCache (hostFolder.getChildFile ("scannedplugins.xml"), plugins);
}
