#pragma once

// The favorites that documents on disk hold, the favorites a new scan of them
// would list, and what a complete run over the example host data folder
// (DemoHostFolder.h) records there.

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace testing_support
{
/** A favorite (a kvrpreset of a kvrgroup) as its document on disk holds it. */
struct FavoriteOnDisk
{
    int groupIndex = 0; // counts the document's kvrgroup elements from 0
    juce::String name, file, image;
    bool hasImage = false;
};

/** Every favorite of the document on disk, in document order; empty when the
    document does not parse.
*/
std::vector<FavoriteOnDisk> readFavoritesOnDisk (const juce::File& document);

/** name attribute -> image attribute ("(none)" without one) of every favorite in
    the document on disk; empty when the document does not parse.
*/
std::map<juce::String, juce::String> readFavoriteImages (const juce::File& document);

/** The preset file names (without their extension) of the favorites that a
    new scan of the documents would list, in order; a document that does not
    load gives "(<name> does not load)".
*/
juce::StringArray presetsAScanWouldList (const juce::File& effectsDocument, const juce::File& instrumentDocument);

/** The images of the example folder's favorites after a complete run: each
    favorite that can have one gets its thumbnail (at the path it named, if it
    named one), the others keep none.
*/
struct ExampleRunImages
{
    std::map<juce::String, juce::String> effects, instruments;
};

ExampleRunImages expectedExampleRunImages (const juce::File& hostDataFolder, const juce::File& home);
} // namespace testing_support
