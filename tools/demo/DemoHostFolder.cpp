/*
 * Builds a demonstration host data folder on disk below a given home folder: preset files, a
 * placeholder picture, two favorites documents and a plugin cache. The folders come first, then
 * the presets, then the favorites that point at those presets by full path, and last the cache,
 * which is filled by really scanning plugin files. Some entries are deliberately incomplete, such
 * as a preset for a plugin path that is not created here. Errors travel as text, with an empty
 * string meaning success, and the first failure ends the run and leaves what was already written.
 */
#include "DemoHostFolder.h"

#include "painter/PainterState.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// Turns a colour into the text form of a plugin state. JUCE's toBase64Encoding is not standard
// Base64: it puts the byte count and a dot before its own character set, so an 8-byte state gives
// "VC2!.8." followed by 11 characters. Decode it with JUCE's fromBase64Encoding after removing the
// prefix.
juce::String makeMemoryBlockText (juce::uint32 bandColour)
{
    const auto bytes = painter_state::makeStateBytes (bandColour);
    const juce::MemoryBlock state (bytes.data(), bytes.size());
    return "VC2!." + state.toBase64Encoding();
}

bool writePreset (const juce::File& file, const juce::String& pluginPath, const juce::String& pluginName,
                  const juce::String& memoryBlock = {})
{
    juce::XmlElement root ("preset");
    root.setAttribute ("pluginPath", pluginPath);
    root.setAttribute ("pluginName", pluginName);

    // Without a state the attribute is left out altogether, rather than written as an empty one.
    if (memoryBlock.isNotEmpty())
        root.setAttribute ("memoryBlock", memoryBlock);

    // The result is not checked here because a missing folder makes writeTo return false.
    file.getParentDirectory().createDirectory();
    return root.writeTo (file);
}

// Returns an empty string on success. Of the four plugin paths only three are scanned, so the
// noEditor plugin has a preset but no entry in the cache.
juce::String createCache (const juce::File& cacheFile, const DemoPlugins& plugins)
{
    juce::AudioPluginFormatManager formats;
    // The manager takes ownership of the format objects.
    formats.addFormat (new juce::VSTPluginFormat());
    formats.addFormat (new juce::VST3PluginFormat());

    juce::KnownPluginList known;

    for (const auto& path : { plugins.painterVst3, plugins.vst2, plugins.shell })
    {
        juce::OwnedArray<juce::PluginDescription> found;

        // Formats are tried in the order added, and the first one that finds something ends the
        // search, so a file is not listed under both.
        for (auto* format : formats.getFormats())
            if (found.isEmpty())
                format->findAllTypesForFile (found, path);

        if (found.isEmpty())
            return "Could not scan " + path;

        // One file can hold several plugins, so the whole result is added and not just its first
        // entry.
        for (auto* description : found)
            known.addType (*description);
    }

    if (auto xml = known.createXml(); xml == nullptr || ! xml->writeTo (cacheFile))
        return "Could not write " + cacheFile.getFullPathName();

    return {};
}
} // namespace

juce::String createDemoHostFolder (const juce::File& home, const DemoPlugins& plugins)
{
    const auto hostFolder = home.getChildFile (".config/Kivrel/Host");
    const auto fxPresets = home.getChildFile ("Presets/FX");
    const auto instrumentPresets = home.getChildFile ("Presets/Instruments");

    // createDirectory also succeeds for a folder that already exists, so the demo can be written
    // again over an earlier one.
    if (! hostFolder.createDirectory() || ! fxPresets.createDirectory() || ! instrumentPresets.createDirectory())
        return "Could not create the folders below " + home.getFullPathName();

    // The chain stops at the first failed write. Broken Pad leaves its settings element unclosed,
    // so it is not well-formed XML. The last step creates an empty picture along with its Pictures
    // folder, which the check above does not cover.
    const auto ok = writePreset (fxPresets.getChildFile ("Painter Sunset.kpreset"), plugins.painterVst3,
                                 "Kivrel Test Painter", makeMemoryBlockText (demoSunsetColour))
                 && writePreset (fxPresets.getChildFile ("Painter Ocean.kpreset"), plugins.painterVst3,
                                 "Kivrel Test Painter", makeMemoryBlockText (demoOceanColour))
                 && writePreset (fxPresets.getChildFile ("Classic VST2.kpreset"), plugins.vst2, "Kivrel Test VST2")
                 && writePreset (fxPresets.getChildFile ("Silent Helper.kpreset"), plugins.noEditor,
                                 "Kivrel Test No Editor")
                 && writePreset (fxPresets.getChildFile ("Vanished Reverb.kpreset"),
                                 home.getChildFile ("Plugins/Vanished Reverb.so").getFullPathName(), "Vanished Reverb")
                 && writePreset (instrumentPresets.getChildFile ("Shell Beta Lead.kpreset"), plugins.shell,
                                 "Kivrel Shell Beta")
                 && instrumentPresets.getChildFile ("Broken Pad.kpreset").replaceWithText ("<preset pluginPath=\"/plugins/Pad.so\"><settings></preset>")
                 && home.getChildFile ("Pictures/Already There.jpg").create().wasOk();

    if (! ok)
        return "Could not write the preset files";

    // Only builds a path and does not check for the file: Factory.kxmlf is listed below although
    // no step here writes it. Likewise Ocean.jpg is named but not created, unlike the picture of
    // the "Done" entry.
    const auto fx = [&] (const juce::String& name) { return fxPresets.getChildFile (name).getFullPathName(); };
    const auto inst = [&] (const juce::String& name) { return instrumentPresets.getChildFile (name).getFullPathName(); };

    // The instrument "Kivrel Shell Gamma" names a preset file that does not exist,
    // so the plugin is looked up in the cache by the preset's own name.
    const auto fxText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kvrfavorites version=\"2\">\r\n"
                        "  <kvrgroup name=\"Colour\">\r\n"
                        "    <kvrpreset name=\"Sunset\" file=\"" + fx ("Painter Sunset.kpreset") + "\"/>\r\n"
                        "    <kvrpreset name=\"Ocean\" file=\"" + fx ("Painter Ocean.kpreset") + "\" image=\""
                      + home.getChildFile ("Pictures/Ocean.jpg").getFullPathName() + "\"/>\r\n"
                        "    <kvrpreset name=\"Done\" file=\"" + fx ("Painter Sunset.kpreset") + "\" image=\""
                      + home.getChildFile ("Pictures/Already There.jpg").getFullPathName() + "\"/>\r\n"
                        "  </kvrgroup>\r\n"
                        "  <note>Kept as it is</note>\r\n"
                        "  <kvrgroup name=\"Utility\">\r\n"
                        "    <kvrpreset name=\"VST2\" file=\"" + fx ("Classic VST2.kpreset") + "\"/>\r\n"
                        "    <kvrpreset name=\"Silent\" file=\"" + fx ("Silent Helper.kpreset") + "\"/>\r\n"
                        "    <kvrpreset name=\"Gone\" file=\"" + fx ("Vanished Reverb.kpreset") + "\"/>\r\n"
                        "    <kvrpreset name=\"Factory bank\" file=\"" + fx ("Factory.kxmlf") + "\"/>\r\n"
                        "  </kvrgroup>\r\n</kvrfavorites>\r\n";

    const auto instrumentText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kvrfavorites version=\"2\">\r\n"
                                "  <kvrgroup name=\"Leads\">\r\n"
                                "    <kvrpreset name=\"Beta\" file=\"" + inst ("Shell Beta Lead.kpreset") + "\"/>\r\n"
                                "    <kvrpreset name=\"Gamma\" file=\"" + inst ("Kivrel Shell Gamma.kpreset") + "\"/>\r\n"
                                "    <kvrpreset name=\"Broken\" file=\"" + inst ("Broken Pad.kpreset") + "\"/>\r\n"
                                "  </kvrgroup>\r\n</kvrfavorites>\r\n";

    if (! hostFolder.getChildFile ("FXFavorites.xml").replaceWithText (fxText)
        || ! hostFolder.getChildFile ("InstFavorites.xml").replaceWithText (instrumentText))
        return "Could not write the favorites documents";

    // Needs the host folder made at the start, and its error text, if any, becomes the result of
    // the whole function.
    return createCache (hostFolder.getChildFile ("scannedplugins.xml"), plugins);
}
