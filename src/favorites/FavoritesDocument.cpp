#include "FavoritesDocument.h"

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

bool needsThumbnail (const juce::String& presetFile, const juce::String& imagePath, bool imageExists)
{
    return presetFile.isNotEmpty() && ! isFavoritesFolderFile (presetFile) && (imagePath.isEmpty() || ! imageExists);
}
} // namespace

juce::Result FavoritesDocument::load (const juce::File& file)
{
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

    juce::XmlDocument parser (file);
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

juce::Result FavoritesDocument::save()
{
    if (root == nullptr || documentFile == juce::File())
        return juce::Result::fail ("no document was loaded");

    if (! documentFile.existsAsFile())
        return juce::Result::fail ("the document no longer exists");

    juce::XmlElement::TextFormat format;
    format.dtd = {};
    format.customHeader = {};
    format.customEncoding = {};
    format.addDefaultHeader = true;
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";

    juce::MemoryOutputStream text;
    root->writeTo (text, format);

    // Written beside the document and moved over it only when whole, so a
    // failed write leaves the old document as it was.
    juce::TemporaryFile temporary (documentFile);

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
