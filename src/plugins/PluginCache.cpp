#include "PluginCache.h"

#include "host/HostFiles.h"
#include "xml/XmlReader.h"

#include <unordered_map>

namespace
{
/** Hashes the fields that PluginDescription::isDuplicateOf compares. */
struct IdentityHash
{
    size_t operator() (const juce::PluginDescription* description) const noexcept
    {
        auto seed = description->fileOrIdentifier.hash();
        seed ^= std::hash<int>{}(description->uniqueId) + 0x9e3779b9 + (seed << 6) + (seed >> 2);
        seed ^= std::hash<int>{}(description->deprecatedUid) + 0x9e3779b9 + (seed << 6) + (seed >> 2);
        return seed;
    }
};

struct SameIdentity
{
    bool operator() (const juce::PluginDescription* a, const juce::PluginDescription* b) const noexcept
    {
        return a->isDuplicateOf (*b);
    }
};

/** KnownPluginList reads the cache's tags in any letter case, but asserts on
    every match that differs in case from its own; a cache written in another
    letter case is valid, so its tags are given JUCE's spelling first.
*/
void useJuceTagNames (juce::XmlElement& root)
{
    if (root.getTagName().equalsIgnoreCase ("KNOWNPLUGINS"))
        root.setTagName ("KNOWNPLUGINS");

    for (auto* child : root.getChildIterator())
        for (const auto* name : { "PLUGIN", "BLACKLISTED" })
            if (child->getTagName().equalsIgnoreCase (name))
                child->setTagName (name);
}
} // namespace

void PluginCache::clear()
{
    types.clear();
}

void PluginCache::addTypes (juce::Array<juce::PluginDescription> descriptionsInAddOrder)
{
    if (descriptionsInAddOrder.isEmpty())
        return;

    // Where each identity already stands: in the list, or among the new ones.
    // The keys point at the first holder of each identity, which stays put.
    std::unordered_map<const juce::PluginDescription*, int, IdentityHash, SameIdentity> listed;
    listed.reserve ((size_t) (types.size() + descriptionsInAddOrder.size()));

    for (int i = 0; i < types.size(); ++i)
        listed.emplace (&types.getReference (i), i);

    // New identities in the order they first appear; a later duplicate, in the
    // list or among them, overwrites the holder in place as addType does.
    std::vector<juce::PluginDescription*> added;

    for (int i = 0; i < descriptionsInAddOrder.size(); ++i)
    {
        auto* description = &descriptionsInAddOrder.getReference (i);
        const auto found = listed.find (description);

        if (found == listed.end())
        {
            listed.emplace (description, -1 - (int) added.size());
            added.push_back (description);
        }
        else if (found->second >= 0)
        {
            types.getReference (found->second) = std::move (*description); // not a key: keys are first holders
        }
        else
        {
            added[(size_t) (-1 - found->second)] = description;
        }
    }

    // Each addition went to the front, so the newest first identity leads.
    juce::Array<juce::PluginDescription> result;
    result.ensureStorageAllocated ((int) added.size() + types.size());

    for (auto it = added.rbegin(); it != added.rend(); ++it)
        result.add (std::move (**it));

    for (auto& description : types)
        result.add (std::move (description));

    types.swapWith (result);
}

int PluginCache::removeTypesForFile (const juce::String& fileOrIdentifier)
{
    return types.removeIf ([&fileOrIdentifier] (const juce::PluginDescription& description)
                           { return description.fileOrIdentifier == fileOrIdentifier; });
}

void PluginCache::recreateFromXml (const juce::XmlElement& xml)
{
    clear();

    if (! xml.hasTagName ("KNOWNPLUGINS"))
        return;

    juce::Array<juce::PluginDescription> read;
    read.ensureStorageAllocated (xml.getNumChildElements());

    for (auto* element : xml.getChildIterator())
    {
        juce::PluginDescription description;

        if (! element->hasTagName ("BLACKLISTED") && description.loadFromXml (*element))
            read.add (std::move (description));
    }

    addTypes (std::move (read));
}

void PluginCache::load (const juce::File& cacheFile, const std::function<void (const juce::String& line)>& log)
{
    const auto report = [&] (const juce::String& line)
    {
        if (log)
            log (line);
    };

    if (! cacheFile.existsAsFile())
        return;

    HostFiles::Snapshot snapshot;

    if (const auto read = HostFiles::read (cacheFile, snapshot); read.failed())
    {
        report ("ERROR: Could not read " + cacheFile.getFileName() + ": " + read.getErrorMessage()
                + "; the plugin cache is not used");
        return;
    }

    const auto document = XmlReader::read (snapshot.bytes);
    const auto& root = document.element;

    if (root == nullptr)
    {
        // Refused like this, the cache is ignored for the session, as a missing
        // one is: plugin files are scanned as they are needed.
        if (document.wasRefused())
            report ("ERROR: Could not parse " + cacheFile.getFileName() + ": " + document.error
                    + "; the plugin cache is not used");

        return;
    }

    useJuceTagNames (*root);
    recreateFromXml (*root);

    report ("Loaded plugin cache: " + juce::String (getNumTypes()) + " plugins");
}
