// The test plugins, loaded through JUCE's own VST and VST3 formats, are what
// the rest of the test suite relies on: their names, makers, editors, state
// and reports.

#include "PluginHosting.h"
#include "ScopedPluginReport.h"
#include "painter/PainterState.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <set>

#if ! JUCE_WINDOWS
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace
{
// Loads the built test plugins through JUCE's VST and VST3 formats and checks what they describe,
// create, save and report, partly from tables with a row for a plugin. The state helpers go
// through the hosted instance, so a colour read back has passed through JUCE's wrapper format and
// the plugin itself. The report tests set the report's environment variable before they create a
// plugin, because its creation line records the marker found at that moment. The crasher is loaded
// only in a forked child.
struct FileCase
{
    const char* path;
    bool isVst3;
    // Index i of both lists belongs to the i-th description that the format reports, so their
    // order matters.
    std::vector<juce::String> names, descriptiveNames;
};

juce::MemoryBlock toMemoryBlock (const std::vector<std::uint8_t>& bytes)
{
    return { bytes.data(), bytes.size() };
}

juce::MemoryBlock getState (juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

void setState (juce::AudioProcessor& processor, const std::vector<std::uint8_t>& bytes)
{
    processor.setStateInformation (bytes.data(), (int) bytes.size());
}

// Asks the instance for its state anew; returns false when that state holds no painter bytes, and
// argb then keeps its value.
bool readBandColour (juce::AudioProcessor& painter, std::uint32_t& argb)
{
    const auto state = getState (painter);
    return painter_state::readStateBytes (state.getData(), state.getSize(), argb);
}
} // namespace

TEST (TestPluginFiles, EachFileDescribesItsPluginsByNameAndMakerToItsOwnFormatOnly)
{
    // JUCE names a VST2 plugin on Linux after its file, and keeps the name the
    // plugin gives itself as the descriptive name; a shell's plugins are named
    // by the shell.
    const std::vector<FileCase> cases{
        { TEST_PLUGIN_VST3_PATH, true, { "Kivrel Test Painter" }, { "Kivrel Test Painter" } },
        { TEST_PLUGIN_VST2_PATH, false, { "KivrelTestVST2" }, { "Kivrel Test VST2" } },
        { TEST_PLUGIN_SHELL_PATH,
          false,
          { "Kivrel Shell Alpha", "Kivrel Shell Beta", "Kivrel Shell Gamma" },
          { "Kivrel Shell Alpha", "Kivrel Shell Beta", "Kivrel Shell Gamma" } },
        { TEST_PLUGIN_NO_EDITOR_PATH, false, { "KivrelTestNoEditor" }, { "Kivrel Test No Editor" } },
    };

    juce::VSTPluginFormat vst;
    juce::VST3PluginFormat vst3;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        // The two formats are sibling classes, so one branch is cast to their common base to give
        // the conditional expression a type; the other converts to it.
        auto& ownFormat = c.isVst3 ? static_cast<juce::AudioPluginFormat&> (vst3) : vst;
        auto& otherFormat = c.isVst3 ? static_cast<juce::AudioPluginFormat&> (vst) : vst3;

        const auto types = plugin_hosting::findTypes (ownFormat, c.path);
        // Stops here on a mismatch, because the loop below indexes the expected lists by the
        // position in types.
        ASSERT_EQ (types.size(), c.names.size());

        std::set<int> uniqueIds;

        for (size_t i = 0; i < types.size(); ++i)
        {
            EXPECT_EQ (types[i].name, c.names[i]);
            EXPECT_EQ (types[i].descriptiveName, c.descriptiveNames[i]);
            EXPECT_EQ (types[i].manufacturerName, "Kivrel Test Labs");
            EXPECT_EQ (types[i].pluginFormatName, c.isVst3 ? "VST3" : "VST");
            // The file JUCE was given: on Windows a VST3 bundle's module.
            EXPECT_EQ (types[i].fileOrIdentifier, plugin_hosting::loadablePath (c.path));
            EXPECT_FALSE (types[i].isInstrument);
            EXPECT_EQ (types[i].numInputChannels, 2);
            EXPECT_EQ (types[i].numOutputChannels, 2);
            uniqueIds.insert (types[i].uniqueId);
        }

        EXPECT_EQ (uniqueIds.size(), types.size()) << "every plugin of a file has its own id";
        EXPECT_TRUE (plugin_hosting::findTypes (otherFormat, c.path).empty());
    }

    // Loading the crasher here would end the test run; CrasherPlugin tests it in a child process.
    EXPECT_TRUE (juce::File (TEST_PLUGIN_CRASHER_PATH).existsAsFile());
}

TEST (TestPluginInstances, EachPluginIsCreatedUnderItsOwnNameWithTheEditorItPromises)
{
    struct InstanceCase
    {
        const char* path;
        bool isVst3;
        const char* descriptionName;
        const char* instanceName;
        int editorWidth, editorHeight; // 0: no editor
    };

    const std::vector<InstanceCase> cases{
        { TEST_PLUGIN_VST3_PATH, true, "Kivrel Test Painter", "Kivrel Test Painter", 500, 250 },
        { TEST_PLUGIN_VST2_PATH, false, "KivrelTestVST2", "Kivrel Test VST2", 400, 200 },
        { TEST_PLUGIN_SHELL_PATH, false, "Kivrel Shell Alpha", "Kivrel Shell Alpha", 300, 150 },
        { TEST_PLUGIN_SHELL_PATH, false, "Kivrel Shell Beta", "Kivrel Shell Beta", 300, 150 },
        { TEST_PLUGIN_SHELL_PATH, false, "Kivrel Shell Gamma", "Kivrel Shell Gamma", 300, 150 },
        { TEST_PLUGIN_NO_EDITOR_PATH, false, "KivrelTestNoEditor", "Kivrel Test No Editor", 0, 0 },
    };

    juce::VSTPluginFormat vst;
    juce::VST3PluginFormat vst3;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.descriptionName);
        auto& format = c.isVst3 ? static_cast<juce::AudioPluginFormat&> (vst3) : vst;

        const auto description = plugin_hosting::findType (format, c.path, c.descriptionName);
        ASSERT_EQ (description.name, c.descriptionName);

        auto instance = plugin_hosting::createInstance (format, description);
        ASSERT_NE (instance, nullptr);
        // The instance goes by the plugin's own name, which can differ from the description's:
        // KivrelTestVST2 becomes Kivrel Test VST2.
        EXPECT_EQ (instance->getName(), c.instanceName);

        const bool promisesEditor = c.editorWidth > 0;
        EXPECT_EQ (instance->hasEditor(), promisesEditor);

        // The caller owns the editor. Declared after the instance, it is also deleted first when
        // an assertion leaves the loop early.
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_EQ (editor != nullptr, promisesEditor);

        if (editor != nullptr)
        {
            EXPECT_EQ (editor->getWidth(), c.editorWidth);
            EXPECT_EQ (editor->getHeight(), c.editorHeight);
        }

        // The editor goes before the instance is prepared, so the plugin has to cope with being
        // prepared and released while no editor is open.
        editor.reset();
        instance->prepareToPlay (44100.0, 512);
        instance->releaseResources();
    }
}

TEST (PainterState, StateBytesAreWhatJuceWritesAndReads)
{
    // The default, an ordinary colour and the two extremes; 0x00000000 shows that a colour with
    // zero alpha survives too.
    for (const auto argb : { painter_state::defaultBandColour, 0xff1080a0u, 0x00000000u, 0xffffffffu })
    {
        SCOPED_TRACE (argb);
        const auto pluginBytes = painter_state::makePluginBytes (argb);
        const auto stateBytes = painter_state::makeStateBytes (argb);

        // What JUCE's VST3 host reads from them...
        const auto xml = juce::AudioProcessor::getXmlFromBinary (stateBytes.data(), (int) stateBytes.size());
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("VST3PluginState"));
        ASSERT_NE (xml->getChildByName ("IComponent"), nullptr);
        // Both sides use MemoryBlock's own text encoding, which puts the byte count and a dot
        // before the data and is not standard Base64.
        EXPECT_EQ (xml->getChildByName ("IComponent")->getAllSubText(), toMemoryBlock (pluginBytes).toBase64Encoding());

        // ...and what it writes, read back.
        juce::XmlElement written ("VST3PluginState");
        written.createNewChildElement ("IComponent")->addTextElement (toMemoryBlock (pluginBytes).toBase64Encoding());
        // "0." is that encoding of an empty block: length 0, a dot and no data. The reader has to
        // find IComponent with this sibling present.
        written.createNewChildElement ("IEditController")->addTextElement ("0.");
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (written, block);

        std::uint32_t read = 0x12345678u;
        ASSERT_TRUE (painter_state::readStateBytes (block.getData(), block.getSize(), read));
        EXPECT_EQ (read, argb);
    }

    std::uint32_t untouched = 0x12345678u;
    const auto pluginBytes = painter_state::makePluginBytes (0xff000000u);
    // Plugin bytes without the XML wrapper, and no bytes at all, have to be refused with the
    // output left alone.
    EXPECT_FALSE (painter_state::readStateBytes (pluginBytes.data(), pluginBytes.size(), untouched));
    EXPECT_FALSE (painter_state::readStateBytes (nullptr, 0, untouched));
    EXPECT_EQ (untouched, 0x12345678u);
}

TEST (PainterState, BandColourRoundTripsThroughTheHostedInstanceAndForeignStatesAreIgnored)
{
    juce::VST3PluginFormat vst3;
    auto painter = plugin_hosting::createFirstInstance (vst3, TEST_PLUGIN_VST3_PATH);
    ASSERT_NE (painter, nullptr);

    std::uint32_t argb = 0;
    ASSERT_TRUE (readBandColour (*painter, argb));
    EXPECT_EQ (argb, painter_state::defaultBandColour);

    setState (*painter, painter_state::makeStateBytes (0xff1080a0u));
    ASSERT_TRUE (readBandColour (*painter, argb));
    EXPECT_EQ (argb, 0xff1080a0u);

    // A fresh instance takes the saved state as it is.
    const auto saved = getState (*painter);
    auto second = plugin_hosting::createFirstInstance (vst3, TEST_PLUGIN_VST3_PATH);
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    ASSERT_TRUE (readBandColour (*second, argb));
    EXPECT_EQ (argb, 0xff1080a0u);

    // States that do not carry painter bytes leave the colour as it was.
    auto wrongMagic = painter_state::makePluginBytes (0xff000000u);
    // Right length and a readable colour, but a wrong first byte.
    wrongMagic[0] = 'X';
    auto tooLong = painter_state::makePluginBytes (0xff000000u);
    // One byte too many after an otherwise valid block.
    tooLong.push_back (0);

    // The first two are wrapped correctly around bad plugin bytes, the third lacks the wrapper and
    // the last is empty. They carry black or nothing, so taking one over would change 0xff1080a0.
    // They are applied in turn to one instance, which has to keep its colour throughout.
    for (const auto& foreign :
         { painter_state::wrapAsStateBytes (wrongMagic), painter_state::wrapAsStateBytes (tooLong),
           painter_state::makePluginBytes (0xff000000u), std::vector<std::uint8_t>() })
    {
        setState (*second, foreign);
        ASSERT_TRUE (readBandColour (*second, argb));
        EXPECT_EQ (argb, 0xff1080a0u);
    }
}

TEST (Vst2TestPlugin, KeepsTheChunkItIsGivenThroughJuceState)
{
    juce::VSTPluginFormat vst;
    auto plugin = plugin_hosting::createFirstInstance (vst, TEST_PLUGIN_VST2_PATH);
    ASSERT_NE (plugin, nullptr);

    // JUCE wraps the plugin's chunk in its own preset format; swapping the
    // chunk's text inside that wrapper must come back out of the plugin.
    const std::string original ("state of Kivrel Test VST2"), replaced ("STATE OF KIVREL TEST VST2");
    const auto state = getState (*plugin);
    const auto* begin = static_cast<const char*> (state.getData());
    const auto* found = std::search (begin, begin + state.getSize(), original.begin(), original.end());
    // std::search() returns the end when the text is missing; stopping here keeps the copy below
    // from going to a wrong offset.
    ASSERT_NE (found, begin + state.getSize());

    auto changed = state;
    // Both texts have 25 characters, so the bytes are overwritten in place and the lengths stored
    // in the wrapper still hold.
    changed.copyFrom (replaced.data(), (int) (found - begin), replaced.size());
    plugin->setStateInformation (changed.getData(), (int) changed.getSize());

    EXPECT_EQ (getState (*plugin), changed);
}

TEST (TestPluginReport, EachPluginReportsItsCreationWithTheCrashMarkerAndItsPreparation)
{
    struct ReportCase
    {
        const char* path;
        bool isVst3;
        const char* descriptionName;
        const char* reportedName;
        double sampleRate;
        int blockSize;
    };

    const std::vector<ReportCase> cases{
        { TEST_PLUGIN_VST3_PATH, true, "Kivrel Test Painter", "Kivrel Test Painter", 44100.0, 512 },
        { TEST_PLUGIN_VST2_PATH, false, "KivrelTestVST2", "Kivrel Test VST2", 44100.0, 512 },
        { TEST_PLUGIN_SHELL_PATH, false, "Kivrel Shell Beta", "Kivrel Shell Beta", 48000.0, 256 },
        { TEST_PLUGIN_NO_EDITOR_PATH, false, "KivrelTestNoEditor", "Kivrel Test No Editor", 96000.0, 1024 },
    };

    juce::VSTPluginFormat vst;
    juce::VST3PluginFormat vst3;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reportedName);
        auto& format = c.isVst3 ? static_cast<juce::AudioPluginFormat&> (vst3) : vst;
        // Looked up before the report variable is set, so that what the plugin does while it is
        // described is not in the lines read below.
        const auto description = plugin_hosting::findType (format, c.path, c.descriptionName);
        ASSERT_EQ (description.name, c.descriptionName);

        // New for each row, so the marker file written below is gone when the next plugin expects
        // marker=(none).
        const testing_support::Sandbox sandbox;
        const juce::String name (c.reportedName);

        {
            // The scope ends this report before the next begins: its destructor removes the
            // environment variable, which would silence a report made in the meantime. Declared
            // before the instance, it also outlives it.
            const ScopedPluginReport report;
            auto instance = plugin_hosting::createInstance (format, description, c.sampleRate, c.blockSize);
            ASSERT_NE (instance, nullptr);
            EXPECT_TRUE (report.readLines().contains ("created " + name + " marker=(none)"))
                << report.readLines().joinIntoString ("\n");
        }

        sandbox.writeFile (".config/Kivrel/Host/ThumbnailGenerator-Loading.txt", "/plugins/Some Plugin.so\n");

        const ScopedPluginReport report;
        auto instance = plugin_hosting::createInstance (format, description, c.sampleRate, c.blockSize);
        ASSERT_NE (instance, nullptr);
        EXPECT_TRUE (report.readLines().contains ("created " + name + " marker=/plugins/Some Plugin.so"))
            << report.readLines().joinIntoString ("\n");

        // The rate is cast to int so that it prints without decimals, as in "prepare Kivrel Shell
        // Beta rate=48000 block=256".
        const auto prepareLine =
            "prepare " + name + " rate=" + juce::String ((int) c.sampleRate) + " block=" + juce::String (c.blockSize);
        EXPECT_FALSE (report.readLines().contains (prepareLine)) << "prepared before prepareToPlay";

        instance->prepareToPlay (c.sampleRate, c.blockSize);
        EXPECT_TRUE (report.readLines().contains (prepareLine)) << report.readLines().joinIntoString ("\n");
        instance->releaseResources();
    }
}

// A child process made with fork; on Windows the end-to-end test loads the
// crasher in the real executable instead.
#if ! JUCE_WINDOWS
TEST (CrasherPlugin, LoadingItKillsTheProcessAfterReportingItsCreation)
{
    const testing_support::Sandbox sandbox;
    sandbox.writeFile (".config/Kivrel/Host/ThumbnailGenerator-Loading.txt", TEST_PLUGIN_CRASHER_PATH);
    // Set up before the fork, so the child inherits the environment variable and writes to the
    // file that the parent reads.
    const ScopedPluginReport report;

    const auto child = fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        juce::VSTPluginFormat vst;
        juce::OwnedArray<juce::PluginDescription> found;
        vst.findAllTypesForFile (found, TEST_PLUGIN_CRASHER_PATH);
        // _exit() skips destructors and exit handlers, so a child that survives does not delete
        // the parent's report file or go on running tests. The codes tell a load that found
        // nothing (3) from one that found a plugin (4).
        _exit (found.isEmpty() ? 3 : 4);
    }

    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    // Only a death by signal passes. The exit code is read just for the failure message, where the
    // child has ended normally.
    ASSERT_TRUE (WIFSIGNALED (status)) << "the child ended normally with code " << WEXITSTATUS (status);
    EXPECT_EQ (WTERMSIG (status), SIGSEGV);
    // The whole list is compared, so the creation line has to reach the file before the crash and
    // be the only one.
    EXPECT_EQ (report.readLines(),
               juce::StringArray (juce::String ("created Kivrel Test Crasher marker=") + TEST_PLUGIN_CRASHER_PATH));
}
#endif
