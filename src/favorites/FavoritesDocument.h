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

    /** Reads and parses one document. A missing file, or a folder in its place,
        changes nothing; a file that cannot be read or parsed leaves the file set
        and no tree. A failure's message names the document and says why, for the
        log: "<name> not found", "Could not read <name>: <path> is a folder",
        "Could not read <name>: <path> - <system's reason>" or "Could not parse
        <name>: <path> - <parser's words>".
    */
    juce::Result load (const juce::File& file);

    /** The favorites that need a thumbnail: no image, or an image that is not an
        existing file with something in it (an empty file is no thumbnail).
    */
    std::vector<FavoriteEntry> findPresetsNeedingThumbnails() const;

    bool setImagePath (FavoriteEntry& entry, const juce::String& imagePath);

    /** Writes the tree over the document through a temporary file beside it, so
        a failed save leaves the old document whole. Fails, with the reason,
        when nothing was loaded, the document cannot be rewritten (see
        canBeRewritten), the document is gone, or the write fails.
    */
    juce::Result save();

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
        a temporary file. Fails, with the reason and writing nothing, when the
        file on disk is missing, is not text the tool reads exactly, or does not
        parse.
    */
    juce::Result saveRecordedImages();

    /** Deletes the temporary files that a save of documentFile leaves beside it
        when the tool is stopped during the save ("<name>_temp<hex>.xml", as
        juce::XmlElement::writeTo names them, also with the number that
        File::getNonexistentSibling adds). Returns the files deleted.
    */
    static juce::Array<juce::File> removeInterruptedSaveFiles (const juce::File& documentFile);

    /** The file of the last load that found one (also when it did not parse). */
    const juce::File& getFile() const
    {
        return documentFile;
    }

    /** True when a tree was loaded: the last load that found a file parsed it. */
    bool isLoaded() const
    {
        return root != nullptr;
    }

private:
    juce::File documentFile;
    // Shared only with the entries' weak references, which expire when the tree goes.
    std::shared_ptr<juce::XmlElement> root;

    struct RecordedImage
    {
        juce::String presetFile, imageWhenLoaded, imagePath;
    };

    std::vector<RecordedImage> recordedImages;
    bool rewritable = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FavoritesDocument)
};
