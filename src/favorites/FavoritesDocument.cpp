#include "FavoritesDocument.h"

namespace
{
bool isFavoritesFolderFile (const juce::String& presetFile)
{
    return presetFile.endsWithIgnoreCase (".kxmlf") || presetFile.endsWithIgnoreCase (".kxmli");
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

bool needsThumbnail (const juce::String& presetFile, const juce::String& imagePath, bool imageExists)
{
    return presetFile.isNotEmpty() && ! isFavoritesFolderFile (presetFile) && (imagePath.isEmpty() || ! imageExists);
}
} // namespace

bool FavoritesDocument::load (const juce::File& file)
{
    recordedImages.clear();
    rewritable = false;

    if (! file.existsAsFile())
        return false;

    documentFile = file;
    rewritable = isCleanText (file);
    root = juce::parseXML (file);
    return root != nullptr;
}

std::vector<FavoriteEntry> FavoritesDocument::findPresetsNeedingThumbnails() const
{
    std::vector<FavoriteEntry> entries;

    if (root == nullptr)
        return entries;

    auto groupIndex = 0;

    for (auto* group : root->getChildIterator())
    {
        if (! group->hasTagName ("kvrgroup"))
            continue;

        auto presetIndex = 0;

        for (auto* preset : group->getChildIterator())
        {
            if (! preset->hasTagName ("kvrpreset"))
                continue;

            FavoriteEntry entry;
            entry.presetFile = preset->getStringAttribute ("file");
            entry.imagePath = preset->getStringAttribute ("image");
            entry.element = preset;
            entry.groupIndex = groupIndex;
            entry.presetIndex = presetIndex;
            entry.imageExists = entry.imagePath.isNotEmpty() && juce::File (entry.imagePath).existsAsFile();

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
    if (entry.element == nullptr)
        return false;

    entry.element->setAttribute ("image", imagePath);
    entry.imagePath = imagePath;
    return true;
}

bool FavoritesDocument::save()
{
    if (! rewritable || root == nullptr || documentFile == juce::File() || ! documentFile.existsAsFile())
        return false;

    // writeTo goes through a temporary file beside the document, so a failed
    // write leaves the old document whole.
    return root->writeTo (documentFile, getDocumentFormat());
}

bool FavoritesDocument::owns (const FavoriteEntry& entry) const
{
    return root != nullptr && entry.element != nullptr && root->findParentElementOf (entry.element) != nullptr;
}

bool FavoritesDocument::recordImagePath (FavoriteEntry& entry, const juce::String& imagePath)
{
    const auto imageWhenLoaded =
        entry.element != nullptr ? entry.element->getStringAttribute ("image") : juce::String();

    if (! setImagePath (entry, imagePath))
        return false;

    recordedImages.push_back ({ entry.presetFile, imageWhenLoaded, imagePath });
    return true;
}

bool FavoritesDocument::saveRecordedImages()
{
    if (! rewritable || documentFile == juce::File() || ! documentFile.existsAsFile() || ! isCleanText (documentFile))
        return false;

    const auto onDisk = juce::parseXML (documentFile);

    if (onDisk == nullptr)
        return false;

    for (const auto& recorded : recordedImages)
    {
        // The favorite the image was made for: the first with the same file that
        // still has the image it had when loaded (or already has the new one).
        for (auto* group : onDisk->getChildIterator())
        {
            if (! group->hasTagName ("kvrgroup"))
                continue;

            auto* favorite = [&]() -> juce::XmlElement*
            {
                for (auto* preset : group->getChildIterator())
                {
                    if (! preset->hasTagName ("kvrpreset")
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

    return onDisk->writeTo (documentFile, getDocumentFormat());
}
