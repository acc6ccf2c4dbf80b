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

    CheckedXmlDocument document (file);
    root = document.getDocumentElement();
    refusalReason = document.wasRefused() ? document.getLastParseError() : juce::String();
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
