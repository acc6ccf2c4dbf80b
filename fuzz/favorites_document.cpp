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

    auto entries = document.findPresetsNeedingThumbnails();

    for (auto& entry : entries)
        if (! document.setImagePath (entry, "/images/" + juce::String (entry.groupIndex) + "-"
                                                + juce::String (entry.presetIndex) + ".jpg"))
            __builtin_trap();

    if (! document.save())
        __builtin_trap();

    // What was saved parses again, within the nesting limit that loading checked.
    FavoritesDocument saved;

    if (! saved.load (documentFile))
        __builtin_trap();

    // JUCE's own parser, which has no limit of its own.
    fuzz_support::requireCheckedDepth (juce::XmlDocument::parse (documentFile).get());

    return 0;
}
