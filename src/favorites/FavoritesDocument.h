#pragma once

#include "FavoriteEntry.h"

#include <memory>
#include <optional>
#include <vector>

/** One of the host's favorites documents ("FXFavorites.xml" or "InstFavorites.xml"):
    loaded, searched for favorites that need thumbnails, and given thumbnail paths,
    which a save writes into the file's bytes where they belong and nowhere else.
    Message thread only.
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

    /** False once the entry's favorite has been given a thumbnail since the
        scan (or its tree is gone): its image in the tree is no longer the one
        it had, or the missing file it named now exists.
    */
    bool stillNeedsThumbnail (const FavoriteEntry& entry) const;

    /** Every "image" path that a favorite of the loaded tree names (recorded
        ones included), whether or not its file exists.
    */
    juce::StringArray getImagePaths() const;

    /** Sets the favorite's "image" in the tree in memory only; the entry gets the
        path too. False, changing nothing, when the entry's tree is gone.
    */
    bool setImagePath (FavoriteEntry& entry, const juce::String& imagePath);

    /** False when the file's bytes are not characters of its encoding (UTF-16
        after a byte-order mark, otherwise what its declaration names: UTF-8,
        ISO-8859-1 or US-ASCII) or it names one the tool does not read. Its
        characters could only be guessed, so the tool neither lists its
        favorites nor writes it.
    */
    bool canBeRewritten() const
    {
        return rewritable;
    }

    /** True when the entry's favorite belongs to this document's tree. */
    bool owns (const FavoriteEntry& entry) const;

    /** Sets the entry's image in memory, as setImagePath does, and keeps it for
        saveRecordedImages together with what identifies the favorite in the
        file: its group's name and position, its "file", the image it had when
        scanned, and its position among the group's favorites with that file.
        Fails when the entry's tree is gone.
    */
    juce::Result recordImagePath (FavoriteEntry& entry, const juce::String& imagePath);

    /** A recorded image that found no favorite to go to when the document was
        saved, with the reason in plain words.
    */
    struct ImageNotRecorded
    {
        juce::String imagePath, reason;
    };

    /** Writes the images recorded since the last save into the file by editing
        its bytes: each favorite's "image" attribute is replaced, or added after
        its last attribute in that tag's quotes, and every other byte stays as
        the host wrote it. The file is read afresh, so that what the host changed
        since the scan is kept, and each favorite is found again by what
        identifies it; one that is gone, that the host gave another image
        meanwhile, or whose path the document cannot hold (a control character,
        or a character that ISO-8859-1 or US-ASCII lacks), gets nothing and is
        handed out by takeImagesNotRecorded while the others are saved. The
        file is written back in its own encoding.

        With nothing recorded the file is not touched. The new bytes replace
        the document through HostFiles::rewrite: through a symbolic link, with
        the document's permissions, only while the document is still as read
        (when the host saved it meanwhile, the images go into its new bytes).
        Fails, with the reason and writing nothing, when the file is gone,
        cannot be read whole, is not text the tool reads exactly, no longer
        parses, keeps changing, or cannot be written; every image of that save
        is then handed out by takeImagesNotRecorded, with that reason.
    */
    juce::Result saveRecordedImages();

    /** The recorded images that the saves so far could not place, emptied by the call. */
    std::vector<ImageNotRecorded> takeImagesNotRecorded();

    /** The document element of a favorites document's bytes, read as load
        reads them (XmlReader). Null for text that its encoding does not allow,
        or that does not parse.
    */
    static std::unique_ptr<juce::XmlElement> readDocumentElement (const juce::MemoryBlock& bytes);

    /** The temporary file that a save of documentFile writes before it replaces
        the document: "." + the document's name + ".thumbnail-save", beside it
        (HostFiles::getTemporaryFile).
    */
    static juce::File getSaveTemporaryFile (const juce::File& documentFile);

    /** Deletes the temporary file that a save of documentFile leaves beside it
        when the tool is stopped during the save (see getSaveTemporaryFile), and
        nothing else; while the document itself is missing the file may be its
        only copy and stays. Returns the files deleted.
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
    /** The document's bytes with the recorded images written in (nullopt when
        none needs writing); the images that find no place go to notPlaced.
    */
    juce::Result editImages (const juce::MemoryBlock& bytes, std::vector<ImageNotRecorded>& notPlaced,
                             std::optional<juce::MemoryBlock>& newBytes) const;

    juce::File documentFile;
    // Shared only with the entries' weak references, which expire when the tree goes.
    std::shared_ptr<juce::XmlElement> root;

    struct RecordedImage
    {
        juce::String groupName;
        int groupIndex = 0;
        juce::String presetFile;
        int sameFileIndex = 0; // among the group's favorites with this file
        juce::String imageWhenScanned, imagePath;
        std::weak_ptr<juce::XmlElement> element;
    };

    std::vector<RecordedImage> recordedImages;
    std::vector<ImageNotRecorded> imagesNotRecorded;
    bool rewritable = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FavoritesDocument)
};
