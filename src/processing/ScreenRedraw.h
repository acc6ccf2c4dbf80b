#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** Has this process's windows draw an area of the screen again, and tells
    when what they drew has had time to reach the screen.

    Where a window that covered ours goes away, the screen keeps showing its
    picture until ours draws itself there again (JUCE's windows have no
    background that the window system would fill in), and JUCE may put that
    drawing off: on Linux, while an earlier picture of the window is still on
    its way to the X server. A copy of the screen there in the meantime holds
    the picture of a window that is gone.

    Message thread only.
*/
class ScreenRedraw final
{
public:
    /** Asks every window of this process that shows part of the area (in
        desktop coordinates) to draw it again, now where JUCE can.
    */
    explicit ScreenRedraw (juce::Rectangle<int> areaOnDesktop);
    ~ScreenRedraw();

    /** The content of every window that showed part of the area has drawn
        it, at least settleMs ago, or no longer shows it (closed, hidden or
        minimised). Windows without content (menus, tooltips) are not waited for.
    */
    bool isDone() const;

    /** How long after drawing a picture counts as on the screen: JUCE hands
        it to the window system without waiting, and on Linux it leaves the
        process when the message loop next sends what it has queued for the
        X server.
    */
    static constexpr int settleMs = 50;

private:
    class Witness;
    std::vector<std::unique_ptr<Witness>> witnesses;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScreenRedraw)
};
