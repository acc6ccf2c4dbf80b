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

bool FavoritesDocument::load (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    documentFile = file;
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
    // An entry from a tree that a later load replaced has expired.
    const auto element = entry.element.lock();

    if (element == nullptr)
        return false;

    element->setAttribute ("image", imagePath);
    entry.imagePath = imagePath;
    return true;
}

bool FavoritesDocument::save()
{
    if (root == nullptr || documentFile == juce::File() || ! documentFile.existsAsFile())
        return false;

    juce::XmlElement::TextFormat format;
    format.dtd = {};
    format.customHeader = {};
    format.customEncoding = {};
    format.addDefaultHeader = true;
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";

    // writeTo goes through a temporary file beside the document, so a failed
    // write leaves the old document whole.
    return root->writeTo (documentFile, format);
}
