/*
 * Reads favorites documents back from disk and states what they should hold after a complete run.
 * One function parses the XML into a flat list, and the map of images is built from that list. The
 * list of presets still to do goes through FavoritesDocument instead, so it follows the tool's own
 * rules, while the expected images are written out by hand and read nothing from disk.
 */
#include "FavoritesOnDisk.h"

#include "favorites/FavoritesDocument.h"

namespace testing_support
{
std::vector<FavoriteOnDisk> readFavoritesOnDisk (const juce::File& document)
{
    std::vector<FavoriteOnDisk> favorites;

    if (const auto root = juce::parseXML (document))
    {
        // A group without presets is counted too: groups with 2, 0 and 1 favorites give the
        // indices 0, 0 and 2.
        auto groupIndex = 0;

        for (auto* group : root->getChildWithTagNameIterator ("kvrgroup"))
        {
            // A missing attribute and an empty one both read as an empty string, so hasImage is
            // what tells them apart.
            for (auto* preset : group->getChildWithTagNameIterator ("kvrpreset"))
                favorites.push_back ({ groupIndex, preset->getStringAttribute ("name"),
                                       preset->getStringAttribute ("file"), preset->getStringAttribute ("image"),
                                       preset->hasAttribute ("image") });

            ++groupIndex;
        }
    }

    return favorites;
}

std::map<juce::String, juce::String> readFavoriteImages (const juce::File& document)
{
    std::map<juce::String, juce::String> images;

    // A later favorite replaces an earlier one of the same name, whichever groups they are in, so
    // the names must be unique for each to be seen.
    for (const auto& favorite : readFavoritesOnDisk (document))
        images[favorite.name] = favorite.hasImage ? favorite.image : juce::String ("(none)");

    return images;
}

juce::StringArray presetsAScanWouldList (const juce::File& effectsDocument, const juce::File& instrumentDocument)
{
    juce::StringArray names;

    for (const auto& file : { effectsDocument, instrumentDocument })
    {
        FavoritesDocument document;

        if (document.load (file).failed())
        {
            // The failure takes a place in the list, so that a comparison shows it rather than
            // just fewer names, and the other document is still read.
            names.add ("(" + file.getFileName() + " does not load)");
            continue;
        }

        for (const auto& entry : document.findPresetsNeedingThumbnails())
            names.add (juce::File (entry.presetFile).getFileNameWithoutExtension());
    }

    return names;
}

ExampleRunImages expectedExampleRunImages (const juce::File& hostDataFolder, const juce::File& home)
{
    // Thumbnails here are named after the preset file, not the favorite: Beta gives Shell Beta
    // Lead.jpg.
    const auto thumbnails = hostDataFolder.getChildFile ("Images").getChildFile ("Favorites");
    const auto pictures = home.getChildFile ("Pictures");

    return {
        {
            { "Sunset", thumbnails.getChildFile ("Painter Sunset.jpg").getFullPathName() },
            { "Ocean", pictures.getChildFile ("Ocean.jpg").getFullPathName() },
            { "Done", pictures.getChildFile ("Already There.jpg").getFullPathName() },
            { "VST2", thumbnails.getChildFile ("Classic VST2.jpg").getFullPathName() },
            { "Silent", "(none)" },       // no editor
            { "Gone", "(none)" },         // plugin file missing
            { "Factory bank", "(none)" }, // not a preset the tool reads
        },
        {
            { "Beta", thumbnails.getChildFile ("Shell Beta Lead.jpg").getFullPathName() },
            { "Gamma",
              thumbnails.getChildFile ("Kivrel Shell Gamma.jpg").getFullPathName() }, // by name, from the cache
            { "Broken", "(none)" },                                                   // preset does not parse
        },
    };
}
} // namespace testing_support
