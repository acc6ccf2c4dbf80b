#pragma once

#include "host/HostDataFolder.h"
#include "plugins/PluginLoader.h"

#include <functional>
#include <ostream>
#include <vector>

namespace juce
{
/** Shows a StringArray in test failures as its quoted lines. */
inline void PrintTo (const StringArray& lines, std::ostream* out)
{
    *out << "{";

    for (const auto& line : lines)
        *out << " \"" << line << "\"";

    *out << " }";
}
} // namespace juce

namespace plugin_test_support
{
/** Text written in this source as UTF-8. */
inline juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

/** Collects every line that a loader, or a part of it given callback(), logs. */
struct LogRecorder
{
    void connect (PluginLoader& loader)
    {
        loader.logCallback = callback();
    }

    /** Adds each line it is given to lines, on the thread that logs it. */
    std::function<void (const juce::String& line)> callback()
    {
        return [this] (const juce::String& line) { lines.add (line); };
    }

    juce::StringArray lines;
};

inline juce::PluginDescription makeDescription (const juce::String& name, const juce::String& format,
                                                const juce::String& fileOrIdentifier, int uniqueId = 0)
{
    juce::PluginDescription description;
    description.name = name;
    description.descriptiveName = name;
    description.pluginFormatName = format;
    description.fileOrIdentifier = fileOrIdentifier;
    description.manufacturerName = "Maker of " + name;
    description.uniqueId = uniqueId;
    description.lastFileModTime = juce::Time (1700000000000);
    description.lastInfoUpdateTime = juce::Time (1700000000000);
    return description;
}

/** Writes "scannedplugins.xml" into the host data folder with KnownPluginList::createXml,
    from a list built so that a loader that reads the file holds the descriptions in the
    given order.
*/
inline juce::File writeCacheFile (const std::vector<juce::PluginDescription>& inCacheOrder)
{
    juce::KnownPluginList list;

    for (const auto& description : inCacheOrder)
        list.addType (description);

    const auto file = HostDataFolder::get().getChildFile ("scannedplugins.xml");
    file.getParentDirectory().createDirectory();
    list.createXml()->writeTo (file);
    return file;
}

inline juce::StringArray namesOf (const juce::Array<juce::PluginDescription>& descriptions)
{
    juce::StringArray names;

    for (const auto& description : descriptions)
        names.add (description.name);

    return names;
}
} // namespace plugin_test_support
