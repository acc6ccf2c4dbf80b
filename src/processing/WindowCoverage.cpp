/*
 * Tests rectangles that inspect() gathered, without asking the window system again.
 */
#include "WindowCoverage.h"

namespace WindowCoverage
{
std::optional<juce::String> findCoverer (juce::Rectangle<int> bounds, const std::vector<WindowAbove>& above)
{
    // The list runs lowest first, so the nearest coverer is named.
    for (const auto& window : above)
        if (window.visible && window.bounds.intersects (bounds))
            return window.name;

    return std::nullopt;
}
} // namespace WindowCoverage
