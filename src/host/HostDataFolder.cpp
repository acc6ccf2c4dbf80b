/*
 * Builds the paths of the host's files by appending fixed names to one base folder. Every getter
 * goes through get(), which looks at a single process-wide override before falling back to the
 * user's application data folder, so a ScopedOverride redirects all of them at once.
 */
#include "HostDataFolder.h"

namespace
{
juce::File& folderOverride()
{
    // Created on first use, so it is ready even when called during static initialisation.
    static juce::File folder;
    return folder;
}
} // namespace

juce::File HostDataFolder::get()
{
    // A default-constructed File means no override is set.
    if (folderOverride() != juce::File())
        return folderOverride();

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Kivrel")
        .getChildFile ("Host");
}

juce::File HostDataFolder::getFxFavoritesFile()
{
    return get().getChildFile ("FXFavorites.xml");
}

juce::File HostDataFolder::getInstrumentFavoritesFile()
{
    return get().getChildFile ("InstFavorites.xml");
}

juce::File HostDataFolder::getPluginCacheFile()
{
    return get().getChildFile ("scannedplugins.xml");
}

juce::File HostDataFolder::getExcludeListFile()
{
    return get().getChildFile ("Plugin-Exclude-List.txt");
}

juce::File HostDataFolder::getExclusionRecordsFile()
{
    return get().getChildFile ("ThumbnailGenerator-Exclusions.txt");
}

juce::File HostDataFolder::getCrashMarkerFile()
{
    return get().getChildFile ("ThumbnailGenerator-Loading.txt");
}

juce::File HostDataFolder::getCrashMarkerFile (int workerPlace)
{
    jassert (workerPlace >= 0);
    // File names count from 1 and places from 0: place 1 gives "-2", while place 0 keeps the name
    // without a number.
    return workerPlace == 0 ? getCrashMarkerFile()
                            : get().getChildFile ("ThumbnailGenerator-Loading-" + juce::String (workerPlace + 1) + ".txt");
}

juce::Array<juce::File> HostDataFolder::findCrashMarkerFiles()
{
    juce::Array<juce::File> markers;

    if (getCrashMarkerFile().existsAsFile())
        markers.add (getCrashMarkerFile());

    auto others = get().findChildFiles (juce::File::findFiles, false, "ThumbnailGenerator-Loading-*.txt");
    others.sort();

    // The wildcard also matches names with other text after the last hyphen; the digit test drops
    // those. The sort is by text, so "-10" comes before "-2".
    for (const auto& file : others)
        if (file.getFileNameWithoutExtension().fromLastOccurrenceOf ("-", false, false).containsOnly ("0123456789"))
            markers.add (file);

    return markers;
}

juce::File HostDataFolder::getCrashSuspectsFile()
{
    return get().getChildFile ("ThumbnailGenerator-Suspects.txt");
}

juce::File HostDataFolder::getThumbnailFolder()
{
    return get().getChildFile ("Images").getChildFile ("Favorites");
}

HostDataFolder::ScopedOverride::ScopedOverride (const juce::File& folder)
{
    jassert (folderOverride() == juce::File());
    folderOverride() = folder;
}

HostDataFolder::ScopedOverride::~ScopedOverride()
{
    // Clears the override instead of restoring an earlier one, which is why they must not nest.
    folderOverride() = juce::File();
}
