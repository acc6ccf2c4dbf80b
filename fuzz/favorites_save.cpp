// The save of a favorites document on any bytes with any image path: the
// input's first line is the image path, the rest the document. One listed
// favorite gets the image; a save that succeeds must change nothing but that
// favorite's start tag, and read back as the document with the new image; a
// save that fails must leave the file as it was.
#include "FuzzSupport.h"
#include "favorites/FavoriteTags.h"
#include "favorites/FavoritesDocument.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
/** Stops the run, naming the broken expectation (the compiler folds bare traps into one place). */
[[noreturn]] void fail (const char* expectation)
{
    std::fprintf (stderr, "favorites_save: %s\n", expectation);
    __builtin_trap();
}

juce::XmlElement* findFavorite (juce::XmlElement& root, int groupIndex, int presetIndex)
{
    auto group = 0;

    for (auto* child : root.getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("kvrgroup") || group++ != groupIndex)
            continue;

        auto preset = 0;

        for (auto* favorite : child->getChildIterator())
            if (favorite->getTagName().equalsIgnoreCase ("kvrpreset") && preset++ == presetIndex)
                return favorite;
    }

    return nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto* newline = static_cast<const uint8_t*> (std::memchr (data, '\n', size));
    const auto imageLength = newline != nullptr ? (size_t) (newline - data) : size;
    // The tool's image paths are juce::File paths: valid text, whatever characters they hold.
    if (! juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (data), (int) imageLength))
        return 0;

    const auto image = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) imageLength);
    const auto* documentData = data + std::min (size, imageLength + 1);
    const auto documentSize = size - (size_t) (documentData - data);

    const auto documentFile = fuzz_support::getScratchFolder().getChildFile ("FXFavorites.xml");
    fuzz_support::writeInput (documentFile, documentData, documentSize);
    const juce::MemoryBlock input (documentData, documentSize);

    FavoritesDocument document;

    if (! document.load (documentFile))
        return 0;

    auto entries = document.findPresetsNeedingThumbnails();

    if (entries.empty() || image.isEmpty())
    {
        juce::MemoryBlock unchanged;

        if (! document.saveRecordedImages() || ! documentFile.loadFileAsData (unchanged) || unchanged != input)
            fail ("a save with nothing recorded changed the file");

        return 0;
    }

    auto& entry = entries[(size_t) image.length() % entries.size()];

    if (! document.recordImagePath (entry, image))
        fail ("a listed favorite could not be recorded");

    const auto saved = document.saveRecordedImages();
    juce::MemoryBlock output;
    documentFile.loadFileAsData (output);

    if (saved.failed() || ! document.takeImagesNotRecorded().empty())
    {
        if (output != input)
            fail ("a save that recorded nothing changed the file");

        return 0;
    }

    // Read back: the input's tree with the image set on that favorite, nothing else.
    auto expected = FavoritesDocument::readDocumentElement (input);
    auto actual = FavoritesDocument::readDocumentElement (output);

    if (expected == nullptr || actual == nullptr)
        fail ("the saved document does not read back");

    auto* favorite = findFavorite (*expected, entry.groupIndex, entry.presetIndex);

    if (favorite == nullptr)
        fail ("the listed favorite is not in the document");

    favorite->setAttribute ("image", image);

    if (! actual->isEquivalentTo (expected.get(), false))
        fail ("the saved document differs in more than the recorded image");

    // Byte for byte, UTF-8 text differs only inside that favorite's start tag.
    const auto* in = static_cast<const char*> (input.getData());
    const auto* out = static_cast<const char*> (output.getData());

    if (juce::CharPointer_UTF8::isValidString (in, (int) input.getSize()))
    {
        const auto tags = FavoriteTags::locate (in, input.getSize());

        if (! tags.has_value())
            fail ("the favorites of a saved document cannot be located");

        const FavoriteTags::Tag* tag = nullptr;

        auto inGroup = 0;

        for (const auto& candidate : *tags)
            if (candidate.groupIndex == entry.groupIndex && inGroup++ == entry.presetIndex)
                tag = &candidate;

        if (tag == nullptr)
            fail ("the recorded favorite's tag cannot be located");

        // Everything before the tag, and everything from the end of its attributes on, is as it was.
        const auto tail = input.getSize() - tag->attributesEnd;

        if (output.getSize() < tag->start + tail || std::memcmp (in, out, tag->start) != 0
            || std::memcmp (in + tag->attributesEnd, out + output.getSize() - tail, tail) != 0)
            fail ("bytes outside the recorded favorite's start tag changed");
    }

    return 0;
}
