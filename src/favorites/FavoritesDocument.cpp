#include "FavoritesDocument.h"

#include "xml/CheckedXmlDocument.h"

namespace
{
bool isFavoritesFolderFile (const juce::String& presetFile)
{
    return presetFile.endsWithIgnoreCase (".kxmlf") || presetFile.endsWithIgnoreCase (".kxmli");
}

bool isHexDigits (const juce::String& text, int maxLength)
{
    return text.isNotEmpty() && text.length() <= maxLength && text.containsOnly ("0123456789abcdef");
}

/** Whether fileName is what writeTo names its temporary file for the document
    stem.extension: the stem, "_temp", the random number in lower-case hex (one to
    eight digits), and, when that name was taken, a counter ("_2" after a hex digit
    that is a digit, "2" after a letter), then the extension.
*/
bool isSaveTemporaryName (const juce::String& fileName, const juce::String& stem, const juce::String& extension)
{
    const auto prefix = stem + "_temp";

    if (! fileName.startsWith (prefix) || ! fileName.endsWith (extension)
        || fileName.length() <= prefix.length() + extension.length())
        return false;

    const auto middle = fileName.substring (prefix.length(), fileName.length() - extension.length());

    if (isHexDigits (middle, 8))
        return true;

    const auto underscore = middle.indexOfChar ('_');

    if (underscore >= 0)
    {
        const auto hex = middle.substring (0, underscore);
        const auto counter = middle.substring (underscore + 1);
        return isHexDigits (hex, 8) && juce::CharacterFunctions::isDigit (hex.getLastCharacter())
               && counter.isNotEmpty() && counter.containsOnly ("0123456789");
    }

    auto lastLetter = middle.length() - 1;

    while (lastLetter >= 0 && juce::CharacterFunctions::isDigit (middle[lastLetter]))
        --lastLetter;

    return lastLetter >= 0 && lastLetter < middle.length() - 1 && isHexDigits (middle.substring (0, lastLetter + 1), 8);
}

// Tag names match in any letter case. XmlElement::hasTagName matches that way
// too, but asserts on every match that differs in case, which is valid input here.
bool hasTagNameIgnoringCase (const juce::XmlElement& element, const char* tagName)
{
    return element.getTagName().equalsIgnoreCase (tagName);
}

juce::XmlElement::TextFormat getDocumentFormat()
{
    juce::XmlElement::TextFormat format;
    format.dtd = {};
    format.customHeader = {};
    format.customEncoding = {};
    format.addDefaultHeader = true;
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";
    return format;
}

/** True when the file's bytes are text that the tool reads exactly: UTF-16 with
    a byte-order mark, or valid UTF-8.
*/
bool isCleanText (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return false;

    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    const auto size = bytes.getSize();

    if (size >= 2 && ((data[0] == 0xff && data[1] == 0xfe) || (data[0] == 0xfe && data[1] == 0xff)))
        return size % 2 == 0;

    return juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), (int) size);
}

/** Writes the tree over the file through a temporary file beside it, moved over
    the file only when whole, so a failed write leaves the old document as it was.
*/
juce::Result writeDocument (const juce::XmlElement& tree, const juce::File& file)
{
    juce::MemoryOutputStream text;
    tree.writeTo (text, getDocumentFormat());

    juce::TemporaryFile temporary (file);

    {
        juce::FileOutputStream stream (temporary.getFile(), 0);

        if (! stream.openedOk())
            return stream.getStatus();

        const auto* bytes = static_cast<const char*> (text.getData());
        const auto size = (juce::int64) text.getDataSize();

        // Out of room, the system may store part of the bytes without an error;
        // the write of the rest then gives its reason.
        for (auto attempt = 0; attempt < 2 && stream.getPosition() < size && stream.getStatus().wasOk(); ++attempt)
            stream.write (bytes + stream.getPosition(), (size_t) (size - stream.getPosition()));

        stream.flush();

        if (stream.getStatus().failed())
            return stream.getStatus();

        if (stream.getPosition() != size)
            return juce::Result::fail ("only part of the document could be written");
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("the document could not be replaced by the new one");

    return juce::Result::ok();
}

bool needsThumbnail (const juce::String& presetFile, const juce::String& imagePath, bool imageExists)
{
    return presetFile.isNotEmpty() && ! isFavoritesFolderFile (presetFile) && (imagePath.isEmpty() || ! imageExists);
}
} // namespace

juce::Result FavoritesDocument::load (const juce::File& file)
{
    recordedImages.clear();
    rewritable = false;

    const auto name = file.getFileName();
    const auto path = file.getFullPathName();

    if (file.isDirectory())
        return juce::Result::fail ("Could not read " + name + ": " + path + " is a folder");

    if (! file.existsAsFile())
        return juce::Result::fail (name + " not found");

    documentFile = file;
    root.reset();

    // Opened first, so that a file that cannot be read is told apart from one
    // that does not parse (the parser sees both as no input).
    if (juce::FileInputStream readable (file); readable.failedToOpen())
        return juce::Result::fail ("Could not read " + name + ": " + path + " - "
                                   + readable.getStatus().getErrorMessage());

    // Text in another encoding would be read with broken characters and, once
    // written back, stay broken: such a document is neither read nor written.
    rewritable = isCleanText (file);

    if (! rewritable)
        return juce::Result::fail (name
                                   + " is not saved as UTF-8 or UTF-16 text, so the tool cannot write it back without "
                                     "damaging its characters. Its favorites are skipped and the file is left unchanged.");

    CheckedXmlDocument parser (file);
    root = parser.getDocumentElement();

    if (root == nullptr)
    {
        const auto parseError = parser.getLastParseError();
        return juce::Result::fail ("Could not parse " + name + ": " + path + " - "
                                   + (parseError.isNotEmpty() ? parseError : juce::String ("no XML element found")));
    }

    return juce::Result::ok();
}

std::vector<FavoriteEntry> FavoritesDocument::findPresetsNeedingThumbnails() const
{
    std::vector<FavoriteEntry> entries;

    if (root == nullptr)
        return entries;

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

juce::Array<juce::File> FavoritesDocument::removeInterruptedSaveFiles (const juce::File& documentFile)
{
    juce::Array<juce::File> removed;
    const auto stem = documentFile.getFileNameWithoutExtension();
    const auto extension = documentFile.getFileExtension();

    for (const auto& entry : juce::RangedDirectoryIterator (documentFile.getParentDirectory(), false,
                                                            stem + "_temp*" + extension, juce::File::findFiles))
    {
        const auto file = entry.getFile();

        if (isSaveTemporaryName (file.getFileName(), stem, extension) && file.deleteFile())
            removed.add (file);
    }

    return removed;
}

juce::Result FavoritesDocument::save()
{
    if (root == nullptr || documentFile == juce::File())
        return juce::Result::fail ("no document was loaded");

    if (! rewritable)
        return juce::Result::fail ("its text is not UTF-8 or UTF-16, so writing it back would damage its characters");

    if (! documentFile.existsAsFile())
        return juce::Result::fail ("the document no longer exists");

    return writeDocument (*root, documentFile);
}

bool FavoritesDocument::owns (const FavoriteEntry& entry) const
{
    const auto element = entry.element.lock();
    return root != nullptr && element != nullptr && root->findParentElementOf (element.get()) != nullptr;
}

bool FavoritesDocument::recordImagePath (FavoriteEntry& entry, const juce::String& imagePath)
{
    const auto element = entry.element.lock();
    const auto imageWhenLoaded = element != nullptr ? element->getStringAttribute ("image") : juce::String();

    if (! setImagePath (entry, imagePath))
        return false;

    recordedImages.push_back ({ entry.presetFile, imageWhenLoaded, imagePath });
    return true;
}

juce::Result FavoritesDocument::saveRecordedImages()
{
    if (documentFile == juce::File() || ! documentFile.existsAsFile())
        return juce::Result::fail ("the document no longer exists");

    if (! rewritable || ! isCleanText (documentFile))
        return juce::Result::fail ("its text is not UTF-8 or UTF-16, so writing it back would damage its characters");

    const auto onDisk = juce::parseXML (documentFile);

    if (onDisk == nullptr)
        return juce::Result::fail ("the document on disk no longer parses");

    for (const auto& recorded : recordedImages)
    {
        // The favorite the image was made for: the first with the same file that
        // still has the image it had when loaded (or already has the new one).
        for (auto* group : onDisk->getChildIterator())
        {
            if (! hasTagNameIgnoringCase (*group, "kvrgroup"))
                continue;

            auto* favorite = [&]() -> juce::XmlElement*
            {
                for (auto* preset : group->getChildIterator())
                {
                    if (! hasTagNameIgnoringCase (*preset, "kvrpreset")
                        || preset->getStringAttribute ("file") != recorded.presetFile)
                        continue;

                    const auto image = preset->getStringAttribute ("image");

                    if (image == recorded.imageWhenLoaded || image == recorded.imagePath)
                        return preset;
                }

                return nullptr;
            }();

            if (favorite != nullptr)
            {
                favorite->setAttribute ("image", recorded.imagePath);
                break;
            }
        }
    }

    return writeDocument (*onDisk, documentFile);
}
