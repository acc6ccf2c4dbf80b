/*
 * Puts plugin-list XML into a sandboxed host data folder, loads it into a PluginCache and checks
 * the entries, their order and the logged lines, and that reading leaves the file as it was. The
 * fixture's loadCache helpers fill one shared cache and return the lines of their own load. Two
 * tests near the end feed the same XML to juce::KnownPluginList and take its list as the expected
 * result. A Sandbox has to be alive before the cache path is asked for.
 */
#include "PluginTestSupport.h"
#include "host/HostDataFolder.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

using plugin_test_support::LogRecorder;
using plugin_test_support::makeDescription;
using plugin_test_support::namesOf;
using plugin_test_support::writeCacheFile;

namespace
{
// Looked up anew at each call, because the host data folder is the sandbox's only while a Sandbox
// lives.
juce::File cacheFile()
{
    return HostDataFolder::get().getChildFile ("scannedplugins.xml");
}

// Bare entries without a root, so that each test can wrap them in the root it needs. Alpha stands
// first, so a loaded cache lists it last.
const char* const twoPlugins = "<PLUGIN name=\"Alpha\" format=\"VST3\" file=\"/p/Alpha.vst3\" uniqueId=\"1\"/>"
                               "<PLUGIN name=\"Beta\" format=\"VST\" file=\"/p/Beta.so\" uniqueId=\"2\"/>";

class PluginCacheTest : public ::testing::Test
{
protected:
    /** Writes the cache file, reads it as the loader does at start-up and returns what was logged. */
    juce::StringArray loadCache (const juce::String& text)
    {
        const auto file = sandbox.writeFile (".config/Kivrel/Host/scannedplugins.xml", text);
        // The text went to a spelled-out path. If the cache read another one, it would find no
        // file, and the tests that expect an empty, silent cache would pass for the wrong reason.
        EXPECT_EQ (file, cacheFile());
        return loadCache();
    }

    juce::StringArray loadCache()
    {
        LogRecorder log;
        cache.load (cacheFile(), log.callback());
        return log.lines;
    }

    testing_support::Sandbox sandbox;
    PluginCache cache;
};
} // namespace

TEST_F (PluginCacheTest, WithoutACacheFileTheCacheIsEmptyAndNothingIsLogged)
{
    EXPECT_TRUE (loadCache().isEmpty());
    EXPECT_EQ (cache.getNumTypes(), 0);
    // Reading must not create the folder as a side effect.
    EXPECT_FALSE (sandbox.getHostDataFolder().exists());
}

TEST_F (PluginCacheTest, ACacheFileThatIsNotXmlGivesAnEmptyCacheWithoutALogLine)
{
    // An empty file, text without tags, and XML cut off inside an entry. In the last one Alpha's
    // name can already be read, yet no entry is kept.
    for (auto* text : { "", "not xml at all", "<KNOWNPLUGINS><PLUGIN name=\"Alpha\"" })
    {
        SCOPED_TRACE (text);
        EXPECT_TRUE (loadCache (text).isEmpty());
        EXPECT_EQ (cache.getNumTypes(), 0);
    }
}

TEST_F (PluginCacheTest, ACacheNestedTooDeeplyIsIgnoredWithItsReasonAndLeftUntouched)
{
    // Two good entries come before the deep part, so an empty cache shows that they are dropped
    // too. The 100000 tags are never closed, but the error names the depth, not the missing end
    // tags.
    const auto text = juce::String ("<KNOWNPLUGINS>") + twoPlugins
                      + juce::String::repeatedString ("<PLUGIN name=\"Deep\" format=\"VST\">", 100000);

    EXPECT_EQ (loadCache (text), juce::StringArray ("ERROR: Could not parse scannedplugins.xml: nested deeper than "
                                                    "256 levels; the plugin cache is not used"));
    EXPECT_EQ (cache.getNumTypes(), 0);
    EXPECT_EQ (cacheFile().loadFileAsString(), text);
}

// The host's writer puts control characters in names as character references,
// which XML does not allow; the cache is then not used, so plugin files are
// scanned as without one, and the log names the file, the reason and the line.
TEST_F (PluginCacheTest, ACacheWithAReferenceToAControlCharacterIsNamedInTheLogAndLeftUntouched)
{
    const auto text =
        juce::String ("<KNOWNPLUGINS>\n") + twoPlugins
        + "\n<PLUGIN name=\"Bell&#7;\" format=\"VST\" file=\"/p/Bell.so\" uniqueId=\"3\"/>\n</KNOWNPLUGINS>";

    EXPECT_EQ (loadCache (text), juce::StringArray ("ERROR: Could not parse scannedplugins.xml: reference to invalid "
                                                    "character number at line 3, column 18; the plugin cache is not "
                                                    "used"));
    EXPECT_EQ (cache.getNumTypes(), 0);
    EXPECT_EQ (cacheFile().loadFileAsString(), text);
}

TEST_F (PluginCacheTest, AnotherRootElementGivesAnEmptyCacheAndReportsZeroPlugins)
{
    // This text is well-formed, so the load ends with its usual count, unlike text that is not
    // XML, which logs nothing.
    EXPECT_EQ (loadCache (juce::String ("<PLUGINLIST>") + twoPlugins + "</PLUGINLIST>"),
               juce::StringArray ("Loaded plugin cache: 0 plugins"));
    EXPECT_EQ (cache.getNumTypes(), 0);
}

TEST_F (PluginCacheTest, TheTagsAreReadInAnyLetterCase)
{
    const auto plugins = juce::String (twoPlugins).replace ("<PLUGIN", "<Plugin");
    EXPECT_EQ (loadCache ("<knownplugins>" + plugins + "<blacklisted id=\"/p/Bad.so\"/></knownplugins>"),
               juce::StringArray ("Loaded plugin cache: 2 plugins"));
    EXPECT_EQ (namesOf (cache.getTypes()), juce::StringArray ("Beta", "Alpha"));
}

TEST_F (PluginCacheTest, CacheOrderIsTheReverseOfTheFileAndTheFieldsComeThrough)
{
    loadCache ("<KNOWNPLUGINS>"
               "<PLUGIN name=\"First\" format=\"VST3\" category=\"Fx\" manufacturer=\"Kivrel Audio\" version=\"1.2\""
               " file=\"/p/First.vst3\" uniqueId=\"a1\" isInstrument=\"0\" fileTime=\"18bcfe56800\""
               " infoUpdateTime=\"18bcfe56800\" numInputs=\"2\" numOutputs=\"2\" isShell=\"0\" uid=\"a1\"/>"
               "<BLACKLISTED id=\"/p/Bad.so\"/>"
               "<PLUGIN name=\"Second\" format=\"VST\" file=\"/p/Second.so\" uniqueId=\"2\"/>"
               "<SOMETHING name=\"Ignored\"/>"
               "<PLUGIN name=\"Third\" format=\"AudioUnit\" file=\"AudioUnit:Synths/aumu,thrd,KVRL\" uniqueId=\"3\"/>"
               "</KNOWNPLUGINS>");

    const auto types = cache.getTypes();
    // The blacklist and unknown elements between the plugins leave no gap. The test stops here on
    // a mismatch, since the indices below need three entries.
    ASSERT_EQ (namesOf (types), juce::StringArray ("Third", "Second", "First"));

    const auto& first = types.getReference (2);
    EXPECT_EQ (first.fileOrIdentifier, "/p/First.vst3");
    EXPECT_EQ (first.pluginFormatName, "VST3");
    EXPECT_EQ (first.manufacturerName, "Kivrel Audio");
    // The attribute is hexadecimal text without a prefix, here 1700000000000 milliseconds.
    EXPECT_EQ (first.lastFileModTime.toMilliseconds(), (juce::int64) 0x18bcfe56800);
    EXPECT_EQ (types.getReference (0).pluginFormatName, "AudioUnit");
}

TEST_F (PluginCacheTest, ACacheOfTwoHundredAndFiftyPluginsIsReadWholeAndLeftUntouched)
{
    std::vector<juce::PluginDescription> descriptions;

    for (int i = 0; i < 250; ++i)
        descriptions.push_back (makeDescription ("Plugin " + juce::String (i), i % 2 == 0 ? "VST3" : "VST",
                                                 "/plugins/plugin-" + juce::String (i) + ".vst3", 1000 + i));

    const auto file = writeCacheFile (descriptions);
    const auto before = testing_support::readBytes (file);
    // Two empty files would compare equal at the end and prove nothing.
    ASSERT_GT (before.getSize(), (size_t) 0);

    {
        // The loader is destroyed at the end of this block, so a write in its destructor would
        // show in the byte comparison below as well.
        PluginLoader startingLoader;
        LogRecorder log;
        log.connect (startingLoader);
        startingLoader.runStartupSteps();

        EXPECT_EQ (log.lines, juce::StringArray ("Loaded plugin cache: 250 plugins"));
    }

    EXPECT_EQ (loadCache(), juce::StringArray ("Loaded plugin cache: 250 plugins"));
    ASSERT_EQ (cache.getNumTypes(), 250);
    const auto types = cache.getTypes();

    // The order is that of descriptions although loading reverses the file, so writeCacheFile puts
    // the last description first.
    for (int i = 0; i < 250; ++i)
        EXPECT_EQ (types.getReference (i).fileOrIdentifier, descriptions[(size_t) i].fileOrIdentifier);

    EXPECT_EQ (testing_support::readBytes (file), before);
    // A single child means that no temporary or backup file was left next to the cache.
    EXPECT_EQ (file.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1);
}

namespace
{
/** Every field of each description, so that two lists compare whole and in order. */
juce::StringArray describeWhole (const juce::Array<juce::PluginDescription>& descriptions)
{
    juce::StringArray lines;

    // One line for each description. deprecatedUid is added by itself, so a difference in it shows
    // whatever the XML holds.
    for (const auto& description : descriptions)
        lines.add (description.createXml()->toString (juce::XmlElement::TextFormat().singleLine())
                   + " deprecatedUid=" + juce::String (description.deprecatedUid));

    return lines;
}

// Duplicates (same file and ids: the later one's fields, the earlier one's place),
// near-duplicates that are distinct (other ids, a path in other letter case),
// a shell file with several plugins, and entries that are odd or not plugins.
const char* const awkwardCache = R"(<KNOWNPLUGINS>
  <PLUGIN name="Alpha" format="VST3" file="/p/Alpha.vst3" uniqueId="1" uid="11" manufacturer="Old"/>
  <BLACKLISTED id="/p/Crashy.so"/>
  <PLUGIN name="Shell A" format="VST" file="/p/Shell.so" uniqueId="100" isShell="1"/>
  <PLUGIN name="Shell B" format="VST" file="/p/Shell.so" uniqueId="101" isShell="1"/>
  <PLUGIN name="Shell C" format="VST" file="/p/Shell.so" uniqueId="102" isShell="1"/>
  <PLUGIN name="Alpha renamed" format="VST3" file="/p/Alpha.vst3" uniqueId="1" uid="11" manufacturer="New"/>
  <PLUGIN name="Alpha other uid" format="VST3" file="/p/Alpha.vst3" uniqueId="1" uid="12"/>
  <PLUGIN name="Alpha other case" format="VST3" file="/P/alpha.vst3" uniqueId="1" uid="11"/>
  <PLUGIN/>
  <PLUGIN name="" file=""/>
  <PLUGIN name="No ids" format="VST" file="/p/NoIds.so"/>
  <PLUGIN name="No ids again" format="VST" file="/p/NoIds.so" fileTime="zz" numInputs="x"/>
  <plugin name="Small tag" format="VST" file="/p/Small.so" uniqueId="5"/>
  <OTHER name="Not a plugin" file="/p/Other.so"/>
  <PLUGIN name="Shell B again" format="VST" file="/p/Shell.so" uniqueId="101" isShell="1"/>
  <PLUGIN name="Unit" format="AudioUnit" file="AudioUnit:Synths/aumu,unit,KVRL" uniqueId="7">
    <CHILD/>
  </PLUGIN>
</KNOWNPLUGINS>)";
} // namespace

TEST_F (PluginCacheTest, TheCacheListsWhatJucesKnownPluginListReadsFromTheSameFile)
{
    const auto root = juce::parseXML (awkwardCache);
    ASSERT_NE (root, nullptr);

    juce::KnownPluginList reference;
    reference.recreateFromXml (*root);
    // Guards against comparing two nearly empty lists. The exact number is left to JUCE, which
    // decides what is merged or skipped.
    ASSERT_GT (reference.getNumTypes(), 8);

    EXPECT_EQ (loadCache (awkwardCache),
               juce::StringArray ("Loaded plugin cache: " + juce::String (reference.getNumTypes()) + " plugins"));
    EXPECT_EQ (describeWhole (cache.getTypes()), describeWhole (reference.getTypes()));
}

TEST_F (PluginCacheTest, AddingABatchEqualsAddingEachInTurnAndRemovingAFileTakesAllOfItsEntries)
{
    const auto root = juce::parseXML (awkwardCache);
    ASSERT_NE (root, nullptr);

    juce::KnownPluginList reference;
    reference.recreateFromXml (*root);
    cache.recreateFromXml (*root);

    // A rescan's results: one replaces a listed shell entry, one is new, and
    // one new identity comes twice. The file holds its ids in hexadecimal.
    juce::Array<juce::PluginDescription> batch;
    // 0x102 matches the listed text 102. A decimal 102 would be 0x66, match no shell entry and be
    // added as a new plugin.
    batch.add (makeDescription ("Shell C rescanned", "VST", "/p/Shell.so", 0x102));
    batch.add (makeDescription ("Fresh", "VST3", "/p/Fresh.vst3", 9));
    batch.add (makeDescription ("Shell D", "VST", "/p/Shell.so", 0x103));
    batch.add (makeDescription ("Fresh again", "VST3", "/p/Fresh.vst3", 9));

    for (const auto& description : batch)
        reference.addType (description);

    // One call for the batch has to give the same places as the single additions above, also for
    // Fresh, whose second entry replaces the first.
    cache.addTypes (batch);
    EXPECT_EQ (describeWhole (cache.getTypes()), describeWhole (reference.getTypes()));

    juce::Array<juce::PluginDescription> expected (reference.getTypes());
    expected.removeIf ([] (const juce::PluginDescription& d) { return d.fileOrIdentifier == "/p/Shell.so"; });
    // Shell ids 0x100 to 0x103 make four, as Shell B again and Shell C rescanned took over
    // existing entries. Counted before the removal, while the cache still holds them.
    ASSERT_EQ (expected.size(), cache.getNumTypes() - 4);

    EXPECT_EQ (cache.removeTypesForFile ("/p/Shell.so"), 4);
    EXPECT_EQ (describeWhole (cache.getTypes()), describeWhole (expected));
}
