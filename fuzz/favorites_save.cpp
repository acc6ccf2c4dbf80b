// The save of a favorites document on any bytes with any image path: the
// input's first line is the image path, the rest the document. One listed
// favorite gets the image; a save that succeeds must change nothing but that
// favorite's start tag, and read back as the document with the new image; a
// save that fails must leave the file as it was. Each input is saved four
// ways: plainly, with the host saving the document (a comment added after it)
// between the read and the rename, with a replace that fails after moving the
// document away, and through a symbolic link.
#include "FuzzSupport.h"
#include "favorites/FavoriteTags.h"
#include "favorites/FavoritesDocument.h"
#include "host/HostFilePlatform.h"
#include "host/HostFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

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

enum class Injection
{
    none,
    hostSavesMeanwhile,
    replaceFailsAfterMovingAway,
    throughSymbolicLink
};

/** Saves the document, whose bytes are written, once with the injection. */
void checkSave (const juce::String& image, const juce::MemoryBlock& written, Injection injection)
{
    const auto folder = fuzz_support::getScratchFolder().getChildFile (".config/Kivrel/Host");
    const auto documentFile = folder.getChildFile ("FXFavorites.xml");
    const auto realFile = folder.getChildFile ("Shared").getChildFile ("FXFavorites.xml");
    documentFile.deleteFile();
    realFile.deleteFile();

    const auto& file = injection == Injection::throughSymbolicLink ? realFile : documentFile;
    fuzz_support::writeInput (file, static_cast<const uint8_t*> (written.getData()), written.getSize());

    if (injection == Injection::throughSymbolicLink && ! realFile.createSymbolicLink (documentFile, true))
        fail ("the symbolic link could not be made");

    // What the file holds when the save reads it for the last time: after the
    // host's save, the document with a comment after it.
    auto input = written;
    std::unique_ptr<HostFiles::ScopedBeforeReplaceHook> hook;
    std::unique_ptr<HostFilePlatform::ScopedReplaceFunction> replace;

    if (injection == Injection::hostSavesMeanwhile)
    {
        hook = std::make_unique<HostFiles::ScopedBeforeReplaceHook> (
            [&input, &written] (const juce::File& target)
            {
                if (input != written)
                    return;

                input.append ("\n<!-- host -->", 14);
                fuzz_support::writeInput (target, static_cast<const uint8_t*> (input.getData()), input.getSize());
            });
    }
    else if (injection == Injection::replaceFailsAfterMovingAway)
    {
        replace = std::make_unique<HostFilePlatform::ScopedReplaceFunction> (
            [] (const juce::File&, const juce::File& target)
            {
                target.deleteFile();
                return juce::Result::fail ("the document was moved away");
            });
    }

    FavoritesDocument document;

    if (! document.load (documentFile))
        return;

    auto entries = document.findPresetsNeedingThumbnails();

    if (entries.empty() || image.isEmpty())
    {
        juce::MemoryBlock unchanged;

        if (! document.saveRecordedImages() || ! file.loadFileAsData (unchanged) || unchanged != written)
            fail ("a save with nothing recorded changed the file");

        return;
    }

    auto& entry = entries[(size_t) image.length() % entries.size()];

    if (! document.recordImagePath (entry, image))
        fail ("a listed favorite could not be recorded");

    const auto saved = document.saveRecordedImages();
    hook.reset();
    replace.reset();

    if (injection == Injection::throughSymbolicLink && ! documentFile.isSymbolicLink())
        fail ("the symbolic link was replaced by a file");

    if (FavoritesDocument::getSaveTemporaryFile (documentFile).exists())
        fail ("a temporary file was left beside the document");

    juce::MemoryBlock output;
    file.loadFileAsData (output);

    if (saved.failed() || ! document.takeImagesNotRecorded().empty())
    {
        if (output != input)
            fail ("a save that recorded nothing changed the file");

        return;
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
    const juce::MemoryBlock document (documentData, size - (size_t) (documentData - data));

    for (const auto injection : { Injection::none, Injection::hostSavesMeanwhile,
                                  Injection::replaceFailsAfterMovingAway, Injection::throughSymbolicLink })
        checkSave (image, document, injection);

    return 0;
}
