/*
 * Resolves an AudioUnit identifier by searching the text of the cached entries, in a strict pass
 * and then a looser one. In both the first hit in cache order wins, and description is written
 * only on a hit.
 */
#include "AudioUnitLookup.h"

namespace
{
bool isAudioUnit (const juce::PluginDescription& description)
{
    return description.pluginFormatName == "AudioUnit";
}
} // namespace

bool findAudioUnit (const PluginCache& cache, const juce::String& identifier, juce::PluginDescription& description,
                    const std::function<void (const juce::String& line)>& logLine)
{
    // Calling an empty std::function throws, so every message goes through this check.
    const auto log = [&logLine] (const juce::String& line)
    {
        if (logLine)
            logLine (line);
    };

    // Text of another kind is turned down without a log line; only a wrong number of codes is
    // reported as an error.
    if (! identifier.startsWith ("AudioUnit:"))
        return false;

    const auto slash = identifier.indexOf ("/");

    if (slash < 0)
        return false;

    // "AudioUnit:Effects/aufx,Abcd,Wxyz" gives the three codes aufx, Abcd and Wxyz.
    const auto codes = juce::StringArray::fromTokens (identifier.substring (slash + 1), ",", "");

    if (codes.size() != 3)
    {
        log ("ERROR: Invalid AU identifier format: " + identifier);
        return false;
    }

    const auto type = codes[0].trim();
    const auto subtype = codes[1].trim();
    const auto manufacturer = codes[2].trim();

    log ("Looking for AU: type=" + type + " subtype=" + subtype + " manufacturer=" + manufacturer);

    const auto& cached = cache.getTypes();

    for (const auto& entry : cached)
    {
        if (isAudioUnit (entry) && entry.fileOrIdentifier.containsIgnoreCase (subtype)
            && entry.fileOrIdentifier.containsIgnoreCase (manufacturer))
        {
            description = entry;
            log ("Found matching AU: " + entry.name + " (" + entry.fileOrIdentifier + ")");
            return true;
        }
    }

    // Starts only after the whole cache failed the strict test, so a subtype-only match near the
    // front cannot beat a full match further back.
    for (const auto& entry : cached)
    {
        if (isAudioUnit (entry)
            && (entry.name.containsIgnoreCase (subtype) || entry.fileOrIdentifier.containsIgnoreCase (subtype)))
        {
            description = entry;
            log ("Found AU by subtype match: " + entry.name);
            return true;
        }
    }

    log ("ERROR: Could not find AU matching identifier: " + identifier);
    return false;
}
