// The AudioUnit identifier parser on any text, with a cache that holds a few
// AudioUnit descriptions to match against.
#include "FuzzSupport.h"
#include "host/HostDataFolder.h"
#include "plugins/AudioUnitLookup.h"

namespace
{
const PluginCache& getCache()
{
    static const auto* cache = []
    {
        fuzz_support::getScratchFolder();
        HostDataFolder::get().createDirectory();
        HostDataFolder::get()
            .getChildFile ("scannedplugins.xml")
            .replaceWithText ("<KNOWNPLUGINS>"
                              "<PLUGIN name=\"Delay\" format=\"AudioUnit\" file=\"AudioUnit:Effects/aufx,dely,appl\"/>"
                              "<PLUGIN name=\"Synth\" format=\"AudioUnit\" file=\"AudioUnit:Synths/aumu,syn1,kvrl\"/>"
                              "<PLUGIN name=\"Other\" format=\"VST3\" file=\"/p/Other.vst3\"/>"
                              "</KNOWNPLUGINS>");
        auto* made = new PluginCache(); // one for the process, as in the tool
        made->load (HostDataFolder::get().getChildFile ("scannedplugins.xml"), {});
        return made;
    }();

    return *cache;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto& cache = getCache();

    // Identifiers come from attributes of parsed documents: valid UTF-8 with
    // every character in its shortest form (documents holding longer forms are
    // refused before they are parsed). A juce::String made straight from such
    // bytes would keep them as they are, which JUCE's own copies cannot take,
    // so each character is written afresh, as the parser writes its strings.
    if (! juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (data), (int) size))
        return 0;
    const auto identifier =
        juce::String (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size).toUTF32());

    juce::PluginDescription description;

    if (findAudioUnit (cache, identifier, description, {}) && description.pluginFormatName != "AudioUnit")
        __builtin_trap();

    return 0;
}
