#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** One favorite that needs a thumbnail. element refers to the preset element in
    the tree of the FavoritesDocument that produced the entry, without owning it:
    once that document loads again (or goes away) the tree is freed, element
    expires, and setImagePath refuses the entry instead of writing into freed
    memory.
*/
struct FavoriteEntry
{
    juce::String presetFile;
    juce::String imagePath;
    std::weak_ptr<juce::XmlElement> element;
    int groupIndex = 0;
    int presetIndex = 0;
    bool imageExists = false;
};
