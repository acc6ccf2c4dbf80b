#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** The host's plugin cache in memory: the descriptions of juce::KnownPluginList
    in its order, where every added description goes to the front and one that
    is a duplicate of a listed one (PluginDescription::isDuplicateOf: same file
    or identifier, same unique ids) replaces it in place.

    Unlike juce::KnownPluginList it reads a cache and adds a batch of
    descriptions in time linear in the entries, and removes the entries of one
    file in a single pass. Message thread only.
*/
class PluginCache final
{
public:
    PluginCache() = default;

    /** The descriptions in cache order. */
    const juce::Array<juce::PluginDescription>& getTypes() const noexcept
    {
        return types;
    }

    int getNumTypes() const noexcept
    {
        return types.size();
    }

    void clear();

    /** Adds the descriptions as if each in turn were given to
        juce::KnownPluginList::addType.
    */
    void addTypes (juce::Array<juce::PluginDescription> descriptionsInAddOrder);

    /** Removes every description whose file or identifier is exactly this one.
        Returns how many went.
    */
    int removeTypesForFile (const juce::String& fileOrIdentifier);

    /** Replaces the contents with what juce::KnownPluginList::recreateFromXml
        would list for this element: for a "KNOWNPLUGINS" root (any letter
        case), its "PLUGIN" children in the order of addType; nothing otherwise.
        The root's "BLACKLISTED" children are not kept.
    */
    void recreateFromXml (const juce::XmlElement& xml);

    /** Reads the host's cache file whole (HostFiles::read) through XmlReader,
        its tags in any letter case, then as recreateFromXml. Logs the number of
        plugins read, or why a file that cannot be read or that XmlReader
        refuses (for example a character reference to a control character) is
        not used, with the line where the reader stopped. A missing file, one
        that cannot be read, one that is refused or one that is not XML leaves
        the contents as they are, and plugin files are then scanned as they are
        needed. log is called synchronously on this thread; it may be empty.
    */
    void load (const juce::File& cacheFile, const std::function<void (const juce::String& line)>& log);

private:
    juce::Array<juce::PluginDescription> types;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginCache)
};
