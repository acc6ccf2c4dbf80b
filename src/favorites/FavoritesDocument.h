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

    /** Deletes the temporary files that a save of documentFile leaves beside it
        when the tool is stopped during the save ("<name>_temp<hex>.xml", as
        juce::XmlElement::writeTo names them, also with the number that
        File::getNonexistentSibling adds). Returns the files deleted.
    */
    static juce::Array<juce::File> removeInterruptedSaveFiles (const juce::File& documentFile);

    juce::File documentFile;
    std::unique_ptr<juce::XmlElement> root;

    /** Why the last load refused the document before parsing it (see
        CheckedXmlDocument), or empty.
    */
    juce::String refusalReason;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FavoritesDocument)
};
