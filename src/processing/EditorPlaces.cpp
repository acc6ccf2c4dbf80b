/*
 * Hands out screen positions so that editor windows open at the same time do not overlap. A
 * successful take records the window's bounds under its holder number, and later takes treat those
 * bounds as obstacles until release drops them.
 */
#include "EditorPlaces.h"

#include "PluginEditorWindow.h"

#include <set>

std::optional<juce::Point<int>> EditorPlaces::take (int holder, juce::Point<int> windowSize,
                                                    juce::Rectangle<int> userArea,
                                                    const juce::RectangleList<int>& areasToKeepClear)
{
    jassert (taken.count (holder) == 0);

    const auto hold = [&] (juce::Point<int> topLeft)
    {
        taken[holder] = { topLeft.x, topLeft.y, windowSize.x, windowSize.y };
        return topLeft;
    };

    // With nothing taken, the chosen position is accepted without the isFree test, so even a
    // window larger than the user area gets a place.
    if (taken.empty())
        return hold (PluginEditorWindow::choosePosition (userArea, windowSize, areasToKeepClear));

    auto obstacles = areasToKeepClear;

    // With a gap of 10, an editor spanning x 100 to 400 blocks 90 to 410, so a neighbour may start
    // at 410.
    for (const auto& [_, bounds] : taken)
        obstacles.add (bounds.expanded (PluginEditorWindow::gap));

    const auto isFree = [&] (juce::Point<int> topLeft)
    {
        const juce::Rectangle<int> bounds (topLeft.x, topLeft.y, windowSize.x, windowSize.y);
        return userArea.contains (bounds) && ! obstacles.intersectsRectangle (bounds);
    };

    // Where a lone editor would go, clear of the others, when that is free;
    // else every corner that the user area's edges and the obstacles' far
    // sides make, top to bottom, then left to right.
    if (const auto usual = PluginEditorWindow::choosePosition (userArea, windowSize, obstacles); isFree (usual))
        return hold (usual);

    // The sets drop duplicate coordinates and iterate in ascending order, which the search below
    // relies on.
    std::set<int> xs{ userArea.getX() }, ys{ userArea.getY() };

    for (const auto& obstacle : obstacles)
    {
        xs.insert (obstacle.getRight());
        ys.insert (obstacle.getBottom());
    }

    for (const auto y : ys)
        for (const auto x : xs)
            if (isFree ({ x, y }))
                return hold ({ x, y });

    // Nothing was recorded, so the same holder may try again after a release.
    return std::nullopt;
}

// An unknown holder gets an empty rectangle.
juce::Rectangle<int> EditorPlaces::release (int holder)
{
    const auto found = taken.find (holder);

    if (found == taken.end())
        return {};

    const auto place = found->second;
    taken.erase (found);
    return place;
}

juce::RectangleList<int> EditorPlaces::getTaken() const
{
    juce::RectangleList<int> list;

    for (const auto& [_, bounds] : taken)
        list.addWithoutMerging (bounds);

    return list;
}
