#pragma once

#include "FavoriteEntry.h"

#include <memory>
#include <vector>

/** One of the host's favorites documents ("FXFavorites.xml" or "InstFavorites.xml"):
    loaded, searched for favorites that need thumbnails, given thumbnail paths and
    saved whole. Message thread only.
*/
class FavoritesDocument final
{
public:
    FavoritesDocument() = default;

    bool load (const juce::File& file);
    std::vector<FavoriteEntry> findPresetsNeedingThumbnails() const;
    bool setImagePath (FavoriteEntry& entry, const juce::String& imagePath);
    bool save();

    juce::File documentFile;
    // Shared only with the entries' weak references, which expire when the tree goes.
    std::shared_ptr<juce::XmlElement> root;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FavoritesDocument)
};
