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

    /** False when the file's text is neither UTF-8 nor UTF-16 with a byte-order
        mark: its characters were read as a guess, so writing the tree back would
        corrupt them. Such a document is never saved.
    */
    bool canBeRewritten() const
    {
        return rewritable;
    }

    /** True when the entry's favorite belongs to this document's tree. */
    bool owns (const FavoriteEntry& entry) const;

    /** Sets the entry's image in memory, as setImagePath does, and remembers it
        for saveRecordedImages.
    */
    bool recordImagePath (FavoriteEntry& entry, const juce::String& imagePath);

    /** Saves the images recorded so far without losing what others changed in
        the file since it was loaded: the document is read afresh from disk, each
        recorded image is set on the favorite there with the same "file" (and the
        image it had when it was loaded), and the result replaces the file through
        a temporary file. Returns false, writing nothing, when the file on disk is
        missing or does not parse.
    */
    bool saveRecordedImages();

    juce::File documentFile;
    std::unique_ptr<juce::XmlElement> root;

private:
    struct RecordedImage
    {
        juce::String presetFile, imageWhenLoaded, imagePath;
    };

    std::vector<RecordedImage> recordedImages;
    bool rewritable = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FavoritesDocument)
};
