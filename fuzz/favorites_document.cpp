// A favorites document on any bytes: load, find the favorites that need
// thumbnails, give each an image path and save into the scratch folder.
#include "FuzzSupport.h"
#include "favorites/FavoritesDocument.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto documentFile = fuzz_support::getScratchFolder().getChildFile ("FXFavorites.xml");
    fuzz_support::writeInput (documentFile, data, size);

    FavoritesDocument document;

    if (! document.load (documentFile))
        return 0;

    fuzz_support::requireCheckedDepth (document.root.get());

    auto entries = document.findPresetsNeedingThumbnails();

    for (auto& entry : entries)
        if (! document.setImagePath (entry, "/images/" + juce::String (entry.groupIndex) + "-"
                                                + juce::String (entry.presetIndex) + ".jpg"))
            __builtin_trap();

    if (! document.save())
        __builtin_trap();

    // What was saved parses again.
    FavoritesDocument saved;

    if (! saved.load (documentFile))
        __builtin_trap();

    return 0;
}
