#pragma once

// The images that favorites documents on disk name, the favorites a new scan
// of them would list, and what a complete run over the example host data folder
// (tools/demo/DemoHostFolder) records there.

#include "favorites/FavoritesDocument.h"

#include <juce_core/juce_core.h>

#include <map>

namespace testing_support
{
/** name attribute -> image attribute ("(none)" without one) of every favorite in
    the document on disk; empty when the document does not parse.
*/
inline std::map<juce::String, juce::String> readFavoriteImages (const juce::File& document)
{
    std::map<juce::String, juce::String> images;

    if (const auto root = juce::parseXML (document))
        for (auto* group : root->getChildWithTagNameIterator ("kvrgroup"))
            for (auto* preset : group->getChildWithTagNameIterator ("kvrpreset"))
                images[preset->getStringAttribute ("name")] = preset->getStringAttribute ("image", "(none)");

    return images;
}

/** The preset file names (without their extension) of the favorites that a
    new scan of the documents would list, in order; a document that does not
    load gives "(<name> does not load)".
*/
inline juce::StringArray presetsAScanWouldList (const juce::File& effectsDocument, const juce::File& instrumentDocument)
{
    juce::StringArray names;

    for (const auto& file : { effectsDocument, instrumentDocument })
    {
        FavoritesDocument document;

        if (document.load (file).failed())
        {
            names.add ("(" + file.getFileName() + " does not load)");
            continue;
        }

        for (const auto& entry : document.findPresetsNeedingThumbnails())
            names.add (juce::File (entry.presetFile).getFileNameWithoutExtension());
    }

    return names;
}

/** The images of the example folder's favorites after a complete run: each
    favorite that can have one gets its thumbnail (at the path it named, if it
    named one), the others keep none.
*/
struct ExampleRunImages
{
    std::map<juce::String, juce::String> effects, instruments;
};

inline ExampleRunImages expectedExampleRunImages (const juce::File& hostDataFolder, const juce::File& home)
{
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
