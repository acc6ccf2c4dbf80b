// A favorites document on any bytes: load, find the favorites that need
// thumbnails, record an image path for each and save into the scratch folder.
#include "FuzzSupport.h"
#include "favorites/FavoritesDocument.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto documentFile = fuzz_support::getScratchFolder().getChildFile ("FXFavorites.xml");
    fuzz_support::writeInput (documentFile, data, size);

    FavoritesDocument document;

    if (! document.load (documentFile))
        return 0;

    auto entries = document.findPresetsNeedingThumbnails();

    for (auto& entry : entries)
        if (! document.recordImagePath (entry, "/images/" + juce::String (entry.groupIndex) + "-"
                                                   + juce::String (entry.presetIndex) + ".jpg"))
            __builtin_trap();

    // A save either writes every image or leaves the file as it was; what is
    // on disk parses again, within the nesting limit that loading checked.
    const auto saved = document.saveRecordedImages();
    FavoritesDocument reloaded;

    if (! reloaded.load (documentFile))
        __builtin_trap();

    if (saved.wasOk())
        for (const auto& entry : reloaded.findPresetsNeedingThumbnails())
            if (entry.imagePath
                != "/images/" + juce::String (entry.groupIndex) + "-" + juce::String (entry.presetIndex) + ".jpg")
                __builtin_trap();

    fuzz_support::requireCheckedDepth (XmlReader::read (documentFile).element.get());

    return 0;
}
