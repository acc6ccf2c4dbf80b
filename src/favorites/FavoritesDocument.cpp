/*
 * Finds the favorites without a usable image in a favorites document and later writes their new
 * image paths into the file, leaving the rest of its text as it was. load builds the tree,
 * findPresetsNeedingThumbnails hands out entries that point into it, and recordImagePath changes
 * the tree and queues the change. saveRecordedImages then places the queue in the document as it
 * is on disk at that moment, not as it was loaded. An image that finds no place is undone in the
 * tree and waits, with its reason, for takeImagesNotRecorded. A new load drops whatever is still
 * queued.
 */
#include "FavoritesDocument.h"

#include "FavoriteTags.h"
#include "host/HostFiles.h"
#include "host/TextFiles.h"
#include "xml/XmlReader.h"

#include <algorithm>

namespace
{
bool isFavoritesFolderFile (const juce::String& presetFile)
{
    return presetFile.endsWithIgnoreCase (".kxmlf") || presetFile.endsWithIgnoreCase (".kxmli");
}

// Tag names match in any letter case. XmlElement::hasTagName matches that way
// too, but asserts on every match that differs in case, which is valid input here.
bool hasTagNameIgnoringCase (const juce::XmlElement& element, const char* tagName)
{
    return element.getTagName().equalsIgnoreCase (tagName);
}

// ascii shares its bytes with utf8 but needs its own value, because encodingLacking must refuse a
// path with characters above 0x7f for it.
enum class Encoding
{
    utf8,
    utf16LittleEndian,
    utf16BigEndian,
    latin1,
    ascii // written as UTF-8, of which it is a part
};

// The mark is encoded like any other character, so it comes out in the byte order of the text.
// Every encoding but utf16BigEndian is treated as little-endian here; the caller rules out the
// one-byte encodings and UTF-8 first.
juce::MemoryBlock toUtf16 (const juce::String& text, Encoding encoding)
{
    const auto textEncoding = encoding == Encoding::utf16BigEndian ? TextFiles::Encoding::utf16BigEndian
                                                                   : TextFiles::Encoding::utf16LittleEndian;
    juce::MemoryBlock mark, units;
    TextFiles::encode (juce::String::charToString (0xfeff), textEncoding, mark);
    TextFiles::encode (text, textEncoding, units);
    mark.append (units.getData(), units.getSize());
    return mark;
}

/** The encoding that a document read by XmlReader is written back in: UTF-16
    after its byte-order mark, ISO-8859-1 or US-ASCII when its declaration names
    that, and otherwise UTF-8.
*/
Encoding encodingOf (const juce::MemoryBlock& bytes, const XmlReader::Result& read)
{
    // Unsigned, because a signed char holding 0xff would compare as -1 and no mark would be found.
    const auto* data = static_cast<const unsigned char*> (bytes.getData());

    // A byte-order mark decides before the declaration is looked at.
    if (bytes.getSize() >= 2 && data[0] == 0xff && data[1] == 0xfe)
        return Encoding::utf16LittleEndian;

    if (bytes.getSize() >= 2 && data[0] == 0xfe && data[1] == 0xff)
        return Encoding::utf16BigEndian;

    if (read.declaredEncoding.equalsIgnoreCase ("ISO-8859-1"))
        return Encoding::latin1;

    return read.declaredEncoding.equalsIgnoreCase ("US-ASCII") ? Encoding::ascii : Encoding::utf8;
}

/** The text of a document in the given encoding as UTF-8 bytes, which the
    locator of favorites walks and the edits change.
*/
juce::MemoryBlock toUtf8Text (const juce::MemoryBlock& bytes, Encoding encoding)
{
    if (encoding == Encoding::utf8 || encoding == Encoding::ascii)
        return bytes;

    if (encoding != Encoding::latin1)
    {
        // The mark selects the byte order and does not become part of the text; toUtf16 puts it
        // back when the text is written.
        const auto text = juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
        return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // One byte, one character: the conversion is exact both ways.
    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    juce::MemoryOutputStream utf8;

    for (size_t i = 0; i < bytes.getSize(); ++i)
    {
        if (data[i] < 0x80)
        {
            utf8.writeByte ((char) data[i]);
        }
        else
        {
            // Characters from 0x80 to 0xff take two bytes in UTF-8: 0xe9 becomes 0xc3 0xa9.
            utf8.writeByte ((char) (0xc0 | (data[i] >> 6)));
            utf8.writeByte ((char) (0x80 | (data[i] & 0x3f)));
        }
    }

    return utf8.getMemoryBlock();
}

/** UTF-8 text in the given encoding, every character of which it must hold (see encodingLacking). */
juce::MemoryBlock fromUtf8Text (const juce::MemoryBlock& utf8, Encoding encoding)
{
    if (encoding == Encoding::utf8 || encoding == Encoding::ascii)
        return utf8;

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (utf8.getData()), (int) utf8.getSize());

    if (encoding != Encoding::latin1)
        return toUtf16 (text, encoding);

    // The cast keeps the low byte of each character, which is exact up to 0xff. The document's own
    // text came from such bytes, and new paths have passed encodingLacking.
    juce::MemoryOutputStream bytes;

    for (auto character : text)
        bytes.writeByte ((char) character);

    return bytes.getMemoryBlock();
}

/** The name of a one-byte encoding that cannot hold every character of text, or an empty string. */
juce::String encodingLacking (Encoding encoding, const juce::String& text)
{
    if (encoding != Encoding::latin1 && encoding != Encoding::ascii)
        return {};

    // The highest character code that the encoding can hold.
    const auto last = encoding == Encoding::latin1 ? 0xff : 0x7f;

    for (auto character : text)
        if ((int) character > last)
            return encoding == Encoding::latin1 ? "ISO-8859-1" : "US-ASCII";

    return {};
}

// Replaces the bytes from start up to, but not including, end. With start equal to end it inserts.
// Both are positions in the UTF-8 text before any edit.
struct Edit
{
    size_t start, end;
    juce::String replacement;
};

// Copies the text between the edits and puts each replacement in its place. As positions refer to
// the unedited text, a longer replacement does not shift the later ones: edits {2, 4, "abc"} and
// {7, 7, "x"} on 10 bytes give bytes 0-1, "abc", bytes 4-6, "x", bytes 7-9. The ranges must not
// overlap.
juce::MemoryBlock applyEdits (const juce::MemoryBlock& text, std::vector<Edit> edits)
{
    // Images are recorded in the order they are finished with, which need not be document order,
    // while the copy below only moves forward.
    std::sort (edits.begin(), edits.end(), [] (const Edit& a, const Edit& b) { return a.start < b.start; });

    juce::MemoryOutputStream out;
    const auto* data = static_cast<const char*> (text.getData());
    size_t copied = 0;

    for (const auto& edit : edits)
    {
        out.write (data + copied, edit.start - copied);
        out.write (edit.replacement.toRawUTF8(), edit.replacement.getNumBytesAsUTF8());
        copied = edit.end;
    }

    out.write (data + copied, text.getSize() - copied);
    return out.getMemoryBlock();
}

// A favorite without a file, or one whose file has a favorites folder extension, gets no thumbnail
// even when its image is missing.
bool needsThumbnail (const juce::String& presetFile, const juce::String& imagePath, bool imageExists)
{
    return presetFile.isNotEmpty() && ! isFavoritesFolderFile (presetFile) && (imagePath.isEmpty() || ! imageExists);
}
} // namespace

juce::Result FavoritesDocument::load (const juce::File& file)
{
    // Queued images belong to the tree of the previous load. They are dropped even when this load
    // fails, and rewritable stays false until the text has been read, so editImages refuses to
    // write before that.
    recordedImages.clear();
    rewritable = false;

    const auto name = file.getFileName();
    const auto path = file.getFullPathName();

    if (file.isDirectory())
        return juce::Result::fail ("Could not read " + name + ": " + path + " is a folder");

    if (! file.existsAsFile())
        return juce::Result::fail (name + " not found");

    // From here on the earlier tree is released and its entries expire, even if the rest of the
    // load fails. The two returns above leave the earlier tree and file name in place.
    documentFile = file;
    root.reset();

    // Opened first, so that a file that cannot be read is told apart from one
    // that does not parse (the parser sees both as no input).
    if (juce::FileInputStream readable (file); readable.failedToOpen())
        return juce::Result::fail ("Could not read " + name + ": " + path + " - "
                                   + readable.getStatus().getErrorMessage());

    // Text that is not what it says it is would be read with broken characters
    // and, once written back, stay broken: such a document is neither read nor written.
    auto document = XmlReader::read (file);
    // A document that merely fails to parse stays rewritable, but it has no tree, so
    // recordImagePath has nothing to accept for it.
    rewritable = document.problem != XmlReader::Problem::wrongEncoding;

    if (! rewritable)
        return juce::Result::fail (name
                                   + " is not saved as UTF-8, UTF-16 or declared ISO-8859-1 text, so the tool cannot "
                                     "write it back without damaging its characters. Its favorites are skipped and "
                                     "the file is left unchanged.");

    // The tree is held by shared ownership, which lets entries watch it through weak pointers.
    root = std::move (document.element);

    if (root == nullptr)
        return juce::Result::fail ("Could not parse " + name + ": " + path + " - " + document.error);

    return juce::Result::ok();
}

// Repeats the scan's decision for one entry against the present tree and disk, for use when time
// has passed since the scan.
bool FavoritesDocument::stillNeedsThumbnail (const FavoriteEntry& entry) const
{
    const auto element = entry.element.lock();

    // owns also turns down an entry whose tree is alive but belongs to another FavoritesDocument.
    if (element == nullptr || ! owns (entry))
        return false;

    const auto image = element->getStringAttribute ("image");

    // The tree has been given another image since the entry was made, so the entry is out of date.
    if (image != entry.imagePath)
        return false;

    // An empty file counts as no image, and so does a path that is not absolute.
    const auto exists = juce::File::isAbsolutePath (image) && juce::File (image).existsAsFile()
                        && juce::File (image).getSize() > 0;
    return needsThumbnail (entry.presetFile, image, exists);
}

// Lists the image of every favorite that has the attribute, whether or not the file exists. Empty
// values and duplicates are kept.
juce::StringArray FavoritesDocument::getImagePaths() const
{
    juce::StringArray paths;

    if (root == nullptr)
        return paths;

    for (auto* group : root->getChildIterator())
        if (hasTagNameIgnoringCase (*group, "kvrgroup"))
            for (auto* preset : group->getChildIterator())
                if (hasTagNameIgnoringCase (*preset, "kvrpreset") && preset->hasAttribute ("image"))
                    paths.add (preset->getStringAttribute ("image"));

    return paths;
}

std::vector<FavoriteEntry> FavoritesDocument::findPresetsNeedingThumbnails() const
{
    std::vector<FavoriteEntry> entries;

    if (root == nullptr)
        return entries;

    // Both indexes count matching elements only, and they count favorites that need nothing as
    // well: if the first favorite of a group has its image and the second does not, the second's
    // entry has presetIndex 1.
    auto groupIndex = 0;

    for (auto* group : root->getChildIterator())
    {
        if (! hasTagNameIgnoringCase (*group, "kvrgroup"))
            continue;

        auto presetIndex = 0;

        for (auto* preset : group->getChildIterator())
        {
            if (! hasTagNameIgnoringCase (*preset, "kvrpreset"))
                continue;

            FavoriteEntry entry;
            entry.presetFile = preset->getStringAttribute ("file");
            entry.imagePath = preset->getStringAttribute ("image");
            // Points at the preset but shares ownership of the whole tree. Stored as a weak
            // pointer, it keeps nothing alive and expires together with root.
            entry.element = std::shared_ptr<juce::XmlElement> (root, preset);
            entry.groupIndex = groupIndex;
            entry.presetIndex = presetIndex;
            entry.imageExists = entry.imagePath.isNotEmpty() && juce::File (entry.imagePath).existsAsFile()
                                && juce::File (entry.imagePath).getSize() > 0;

            if (needsThumbnail (entry.presetFile, entry.imagePath, entry.imageExists))
                entries.push_back (entry);

            ++presetIndex;
        }

        ++groupIndex;
    }

    return entries;
}

// Changes the tree and the entry, not the file, and queues nothing; recordImagePath is the way to
// get a path saved.
bool FavoritesDocument::setImagePath (FavoriteEntry& entry, const juce::String& imagePath)
{
    // An entry from a tree that a later load replaced has expired.
    const auto element = entry.element.lock();

    if (element == nullptr)
        return false;

    element->setAttribute ("image", imagePath);
    entry.imagePath = imagePath;
    return true;
}

// Searches the present tree for the element's address. An element that is alive but part of
// another tree has no parent here and is refused.
bool FavoritesDocument::owns (const FavoriteEntry& entry) const
{
    const auto element = entry.element.lock();
    return root != nullptr && element != nullptr && root->findParentElementOf (element.get()) != nullptr;
}

// Queues the image with what is needed to find the favorite again in a newer version of the file:
// the group's position and name, the preset file, and its turn among favorites with the same file.
// The tree's pointers are of no use for that, since a save parses the file anew.
juce::Result FavoritesDocument::recordImagePath (FavoriteEntry& entry, const juce::String& imagePath)
{
    const auto element = entry.element.lock();

    // An entry of a tree that a later load replaced, or of another document.
    if (element == nullptr || ! owns (entry))
        return juce::Result::fail ("the favorite is not in " + documentFile.getFileName()
                                   + " as loaded now: it was loaded again since the scan");

    RecordedImage recorded;
    recorded.groupIndex = entry.groupIndex;
    recorded.presetFile = element->getStringAttribute ("file");
    // Read before setImagePath overwrites it. The save compares it with the image on disk to
    // notice a change made by others, and puts it back in the tree if the image cannot be
    // recorded.
    recorded.imageWhenScanned = element->getStringAttribute ("image");
    recorded.imagePath = imagePath;
    recorded.element = element;

    if (const auto* group = root->findParentElementOf (element.get()))
    {
        recorded.groupName = group->getStringAttribute ("name");

        for (auto* preset : group->getChildIterator())
        {
            if (preset == element.get())
                break;

            // A group may list the same file more than once. If its first and third favorites
            // share a file, the third gets sameFileIndex 1.
            if (hasTagNameIgnoringCase (*preset, "kvrpreset")
                && preset->getStringAttribute ("file") == recorded.presetFile)
                ++recorded.sameFileIndex;
        }
    }

    setImagePath (entry, imagePath);
    recordedImages.push_back (recorded);
    return juce::Result::ok();
}

// Hands the list over and leaves it empty, so each image is reported once.
std::vector<FavoritesDocument::ImageNotRecorded> FavoritesDocument::takeImagesNotRecorded()
{
    return std::exchange (imagesNotRecorded, {});
}

std::unique_ptr<juce::XmlElement> FavoritesDocument::readDocumentElement (const juce::MemoryBlock& bytes)
{
    return XmlReader::read (bytes).element;
}

juce::File FavoritesDocument::getSaveTemporaryFile (const juce::File& documentFile)
{
    return HostFiles::getTemporaryFile (documentFile);
}

// Returns the files that were really deleted; a leftover that could not be deleted stays and is
// not listed.
juce::Array<juce::File> FavoritesDocument::removeInterruptedSaveFiles (const juce::File& documentFile)
{
    juce::Array<juce::File> removed;

    // Without the document, the file beside it may be the only copy left by a
    // replace that failed half-way: it stays for the user to find.
    if (const auto leftover = getSaveTemporaryFile (documentFile);
        documentFile.existsAsFile() && leftover.existsAsFile() && leftover.deleteFile())
        removed.add (leftover);

    return removed;
}

// Writes all queued images in one rewrite of the file and empties the queue, whether that succeeds
// or not. Success means that the file was handled, not that every image got in: the caller has to
// ask takeImagesNotRecorded for those left out.
juce::Result FavoritesDocument::saveRecordedImages()
{
    if (recordedImages.empty())
        return juce::Result::ok();

    const auto name = documentFile.getFileName();
    std::vector<ImageNotRecorded> notPlaced;

    const auto saved = [&]
    {
        if (documentFile == juce::File() || ! documentFile.existsAsFile())
            return juce::Result::fail ("the document no longer exists");

        // Each attempt starts from the document as it is then, so that what the
        // host saved meanwhile is kept and the images go into its new bytes.
        return HostFiles::rewrite (documentFile,
                                   [&] (const HostFiles::Snapshot& asRead, std::optional<juce::MemoryBlock>& newBytes)
                                   {
                                       // The callback can run again for another attempt, and what
                                       // an earlier attempt could not place may fit now.
                                       notPlaced.clear();

                                       if (! asRead.exists)
                                           return juce::Result::fail ("the document no longer exists");

                                       return editImages (asRead.bytes, notPlaced, newBytes);
                                   });
    }();

    if (saved.failed())
    {
        // Nothing was written: every image of this save goes back to its
        // favorite's caller, which fails with the reason.
        notPlaced.clear();

        for (const auto& recorded : recordedImages)
        {
            notPlaced.push_back ({ recorded.imagePath, name + " could not be saved (" + saved.getErrorMessage()
                                                           + "), so its thumbnail " + recorded.imagePath
                                                           + " was kept but not recorded" });

            // With the old image back in the tree, a later scan can find the favorite again
            // instead of taking the unsaved path for recorded.
            if (const auto element = recorded.element.lock())
                element->setAttribute ("image", recorded.imageWhenScanned);
        }

        // Added to the list rather than replacing it, as reports of an earlier save may not have
        // been taken yet.
        imagesNotRecorded.insert (imagesNotRecorded.end(), notPlaced.begin(), notPlaced.end());
        recordedImages.clear();
        return saved;
    }

    for (const auto& lost : notPlaced)
    {
        // Matched by thumbnail path, so every queued image with that path is undone.
        for (const auto& recorded : recordedImages)
            if (recorded.imagePath == lost.imagePath)
                if (const auto element = recorded.element.lock())
                    element->setAttribute ("image", recorded.imageWhenScanned);

        imagesNotRecorded.push_back (lost);
    }

    recordedImages.clear();
    return juce::Result::ok();
}

// Works out the new bytes of the document without writing them or changing this object. A queued
// image that cannot be placed goes to notPlaced and the others continue; a failure refuses the
// whole document. Success with newBytes left untouched means that there is nothing to write.
juce::Result FavoritesDocument::editImages (const juce::MemoryBlock& bytes, std::vector<ImageNotRecorded>& notPlaced,
                                            std::optional<juce::MemoryBlock>& newBytes) const
{
    const auto document = XmlReader::read (bytes);

    // Checked for both the loaded text and the present bytes, because the file may have been saved
    // in another encoding since.
    if (! rewritable || document.problem == XmlReader::Problem::wrongEncoding)
        return juce::Result::fail (
            "its text is not UTF-8, UTF-16 or declared ISO-8859-1, so writing it back would damage its characters");

    const auto& onDisk = document.element;

    if (onDisk == nullptr)
        return juce::Result::fail ("the document on disk no longer parses: " + document.error);

    const auto encoding = encodingOf (bytes, document);
    const auto text = toUtf8Text (bytes, encoding);

    // The favorites as the reader reads them, and where the locator
    // finds their start tags: both must agree before a byte is changed.
    std::vector<juce::XmlElement*> groups;
    // Kept in document order, the same order in which the locator lists its tags, so one index
    // serves both lists.
    std::vector<std::pair<juce::XmlElement*, int>> favorites; // with their group's position

    for (auto* group : onDisk->getChildIterator())
    {
        if (! hasTagNameIgnoringCase (*group, "kvrgroup"))
            continue;

        for (auto* preset : group->getChildIterator())
            if (hasTagNameIgnoringCase (*preset, "kvrpreset"))
                favorites.emplace_back (preset, (int) groups.size());

        // Added after its favorites, so that groups.size() was this group's own position while
        // they were collected.
        groups.push_back (group);
    }

    const auto tags = FavoriteTags::locate (static_cast<const char*> (text.getData()), text.getSize());
    const auto agree = [&]
    {
        if (! tags.has_value() || tags->size() != favorites.size())
            return false;

        // hasImage must agree as well, because it decides between replacing a value and inserting
        // an attribute.
        for (size_t i = 0; i < favorites.size(); ++i)
            if ((*tags)[i].groupIndex != favorites[i].second
                || (*tags)[i].hasImage != favorites[i].first->hasAttribute ("image"))
                return false;

        return true;
    }();

    if (! agree)
        return juce::Result::fail ("its favorites could not be told apart in its text, so it is left as it is");

    const auto name = documentFile.getFileName();
    std::vector<Edit> edits;

    for (const auto& recorded : recordedImages)
    {
        // The old position is trusted only while the name there is still the same. If a group was
        // inserted in front, "Bass" recorded at 2 may now be at 3; the search by name below then
        // finds it, taking the first group of that name.
        auto* group = juce::isPositiveAndBelow (recorded.groupIndex, (int) groups.size())
                              && groups[(size_t) recorded.groupIndex]->getStringAttribute ("name") == recorded.groupName
                          ? groups[(size_t) recorded.groupIndex]
                          : nullptr;

        for (auto* other : groups)
            if (group == nullptr && other->getStringAttribute ("name") == recorded.groupName)
                group = other;

        // The list's size stands for "not found".
        auto favorite = favorites.size();

        // sameFile goes up only for favorites of this group with the same file, as it is the last
        // condition tested. For sameFileIndex 1 the first match compares 0 and is passed over, and
        // the second is taken.
        for (size_t i = 0, sameFile = 0; group != nullptr && i < favorites.size(); ++i)
        {
            if (groups[(size_t) favorites[i].second] == group
                && favorites[i].first->getStringAttribute ("file") == recorded.presetFile
                && (int) sameFile++ == recorded.sameFileIndex)
            {
                favorite = i;
                break;
            }
        }

        const auto kept = " so its thumbnail " + recorded.imagePath + " was kept but not recorded";

        if (favorite == favorites.size())
        {
            notPlaced.push_back ({ recorded.imagePath, "The favorite is no longer in " + name + "," + kept });
            continue;
        }

        // Has to come before escaping, since not even a character reference can stand for such a
        // character.
        if (const auto forbidden = FavoriteTags::findCharacterXmlCannotHold (recorded.imagePath);
            forbidden.isNotEmpty())
        {
            notPlaced.push_back ({ recorded.imagePath, name + " cannot hold the thumbnail's path, which contains "
                                                           + forbidden + "," + kept });
            continue;
        }

        // Only the new path needs this test; the rest of the text is in this encoding already.
        if (const auto lacking = encodingLacking (encoding, recorded.imagePath); lacking.isNotEmpty())
        {
            notPlaced.push_back (
                { recorded.imagePath, name + " is saved as " + lacking
                                          + ", which cannot hold the characters of the thumbnail's path," + kept });
            continue;
        }

        auto* element = favorites[favorite].first;
        const auto image = element->getStringAttribute ("image");

        // Tested before the comparison with the scanned image, which would otherwise report a path
        // that is already in place as a foreign change.
        if (image == recorded.imagePath)
            continue; // already there

        // Someone else chose an image after the scan, and that choice is kept.
        if (image != recorded.imageWhenScanned)
        {
            notPlaced.push_back ({ recorded.imagePath, "The favorite was given another image in " + name
                                                           + " since the scan (" + image + ")," + kept });
            continue;
        }

        // The parsed tree gets the image too and so becomes the expected result that the edited
        // text is compared with below.
        element->setAttribute ("image", recorded.imagePath);
        const auto& tag = (*tags)[favorite];

        // An existing value is replaced between its quotes, which stay. Otherwise the attribute is
        // added after the last one in the same quote style: file='a' becomes file='a' image='...'.
        if (tag.hasImage)
            edits.push_back ({ tag.imageStart, tag.imageEnd,
                               FavoriteTags::escapeAttributeValue (recorded.imagePath, tag.imageQuote) });
        else
            edits.push_back ({ tag.attributesEnd, tag.attributesEnd,
                               " image=" + juce::String::charToString (tag.quote)
                                   + FavoriteTags::escapeAttributeValue (recorded.imagePath, tag.quote)
                                   + juce::String::charToString (tag.quote) });
    }

    // Every image was already there or could not be placed, so the file is not rewritten.
    if (edits.empty())
        return juce::Result::ok();

    const auto editedText = applyEdits (text, edits);
    auto edited = fromUtf8Text (editedText, encoding);

    // What is written must read back as the document on disk with the new
    // images and nothing else, in the document's own encoding.
    const auto reread = XmlReader::read (edited);

    // The order of attributes counts in this comparison. It holds for an added image because
    // setAttribute appends it last in the tree, just as the edit puts it last in the tag. The
    // final condition makes sure that converting to the document's encoding lost no character.
    if (reread.element == nullptr || ! reread.element->isEquivalentTo (onDisk.get(), false)
        || encodingOf (edited, reread) != encoding || toUtf8Text (edited, encoding) != editedText)
        return juce::Result::fail ("the new images could not be written into its text without changing more");

    // Set only after all checks have passed, so a failure hands no bytes to the caller.
    newBytes = std::move (edited);
    return juce::Result::ok();
}
