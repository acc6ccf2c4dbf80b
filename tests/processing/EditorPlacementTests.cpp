// Where a plugin's editor window goes: clear of the areas the owner keeps clear
// (the main window's buttons and status lines) wherever the screen has room.
#include "processing/EditorPlaces.h"
#include "processing/PluginEditorWindow.h"

#include <gtest/gtest.h>

namespace
{
struct PlacementCase
{
    const char* description;
    juce::Rectangle<int> userArea;
    juce::Point<int> windowSize;
    std::vector<juce::Rectangle<int>> keepClear;
    juce::Point<int> expected;
};

void PrintTo (const PlacementCase& c, std::ostream* out)
{
    *out << c.description;
}

const juce::Rectangle<int> screen (0, 0, 1600, 1000);
constexpr auto gap = PluginEditorWindow::gap;

// The main window's controls, centred on the screen: the button row, then the
// count, status and progress lines below it.
const std::vector<juce::Rectangle<int>> centredControls{ { 260, 210, 380, 30 }, { 260, 250, 1080, 95 } };

class EditorPlacement : public ::testing::TestWithParam<PlacementCase>
{
};
} // namespace

TEST_P (EditorPlacement, TakesTheFirstClearPlaceInsideTheUserArea)
{
    const auto& c = GetParam();
    juce::RectangleList<int> keepClear;

    for (const auto& area : c.keepClear)
        keepClear.add (area);

    const auto position = PluginEditorWindow::choosePosition (c.userArea, c.windowSize, keepClear);
    EXPECT_EQ (position, c.expected);

    const juce::Rectangle<int> bounds (position.x, position.y, c.windowSize.x, c.windowSize.y);

    // Whatever the place, a window that fits the user area lies inside it.
    if (c.windowSize.x <= c.userArea.getWidth() && c.windowSize.y <= c.userArea.getHeight())
    {
        EXPECT_TRUE (c.userArea.contains (bounds)) << bounds.toString();
    }
}

INSTANTIATE_TEST_SUITE_P (
    Cases, EditorPlacement,
    ::testing::Values (
        PlacementCase{ "nothing to keep clear", screen, { 1000, 450 }, {}, { 50, 50 } },
        PlacementCase{
            "clear of the controls where it always went", screen, { 150, 100 }, centredControls, { 50, 50 } },
        PlacementCase{ "over the controls: below them", screen, { 1000, 450 }, centredControls, { 50, 345 + gap } },
        PlacementCase{
            "below them, moved left to stay on screen", screen, { 1580, 300 }, centredControls, { 20, 345 + gap } },
        PlacementCase{
            "too tall for below: to their right", screen, { 300, 900 }, { { 110, 210, 1080, 135 } }, { 1190 + gap, 50 } },
        PlacementCase{
            "controls low on the screen: above them", screen, { 1200, 660 }, { { 100, 700, 1080, 135 } }, { 50, 700 - gap - 660 } },
        PlacementCase{
            "controls on the right: to their left", screen, { 680, 900 }, { { 700, 100, 800, 135 } }, { 700 - gap - 680, 50 } },
        PlacementCase{ "no clear place: where it always went", screen, { 1500, 900 }, centredControls, { 50, 50 } },
        PlacementCase{ "a user area below a panel, on a second display",
                       { 1600, 30, 1280, 994 },
                       { 1000, 450 },
                       { { 1700, 100, 1080, 135 } },
                       { 1650, 235 + gap } },
        PlacementCase{ "larger than the user area", screen, { 2000, 1200 }, centredControls, { 50, 50 } }),
    [] (const ::testing::TestParamInfo<PlacementCase>& param) { return "Case" + std::to_string (param.index); });

// Several editors side by side: each clear of the controls and of the others,
// wholly on the screen; one that finds no room waits until a place is free.
TEST (EditorPlaces, PutsEachEditorBesideTheOthersAndMakesOneWaitWhenNoPlaceIsFree)
{
    EditorPlaces places;
    juce::RectangleList<int> keepClear;

    for (const auto& area : centredControls)
        keepClear.add (area);

    const std::vector<juce::Point<int>> sizes{ { 500, 250 }, { 1000, 500 }, { 400, 200 }, { 400, 200 }, { 300, 150 } };
    std::vector<juce::Rectangle<int>> placed;

    for (size_t i = 0; i < sizes.size(); ++i)
    {
        const auto place = places.take ((int) i, sizes[i], screen, keepClear);
        ASSERT_TRUE (place.has_value()) << "editor " << i;
        placed.push_back ({ place->x, place->y, sizes[i].x, sizes[i].y });
    }

    // The first goes where a lone editor goes.
    EXPECT_EQ (placed[0].getPosition(), PluginEditorWindow::choosePosition (screen, sizes[0], keepClear));

    for (size_t i = 0; i < placed.size(); ++i)
    {
        SCOPED_TRACE ("editor " + std::to_string (i) + " at " + placed[i].toString().toStdString());
        EXPECT_TRUE (screen.contains (placed[i]));
        EXPECT_FALSE (keepClear.intersectsRectangle (placed[i]));

        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE (placed[i].expanded (gap - 1).intersects (placed[j])) << "editor " << j;
    }

    // Nothing is left for another wide editor until the wide one goes.
    EXPECT_FALSE (places.take (10, { 1000, 500 }, screen, keepClear).has_value());
    places.release (1);
    const auto freed = places.take (10, { 1000, 500 }, screen, keepClear);
    ASSERT_TRUE (freed.has_value());
    EXPECT_EQ (places.getTaken().getNumRectangles(), 5);

    // A lone editor larger than the screen still gets the place it always had.
    EditorPlaces lone;
    EXPECT_EQ (lone.take (0, { 2000, 1200 }, screen, keepClear), std::optional<juce::Point<int>> ({ 50, 50 }));
}
