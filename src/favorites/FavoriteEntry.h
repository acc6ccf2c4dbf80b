#pragma once

#include <juce_core/juce_core.h>

/** One favorite that needs a thumbnail. element points into the tree of the
    FavoritesDocument that produced the entry and is valid until that document
    loads again.
*/
struct FavoriteEntry
{
    juce::String presetFile;
    juce::String imagePath;
    juce::XmlElement* element = nullptr;
    int groupIndex = 0;
    int presetIndex = 0;
    bool imageExists = false;
};
