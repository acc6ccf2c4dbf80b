#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

struct _XDisplay;

namespace testing_support
{
/** Looks at and drives top-level windows of other processes on the X display
    named by DISPLAY, the way a user or a window manager would.
*/
class X11Windows final
{
public:
    /** Connects to the display named by DISPLAY and creates the window
        manager's atoms there, as prepareDisplay() does.
    */
    X11Windows();

    /** Connects to the named display (":N") and leaves it as it is: looking at
        windows creates none of the window manager's atoms.
    */
    explicit X11Windows (const juce::String& displayName);

    /** JUCE looks the window manager's atoms up when it first connects to the
        display, and only if they already exist. On a bare virtual display they
        do not, and JUCE's windows then send requests naming atom 0, which end a
        process that has no forgiving X error handler. A window manager creates
        them when it starts; this creates them as one would, and keeps them alive
        for the rest of the process. Call before JUCE connects.
    */
    static void prepareDisplay();

    ~X11Windows();

    bool isConnected() const
    {
        return display != nullptr;
    }

    /** Whether the display knows an atom of that name. */
    bool hasAtom (const char* name) const;

    /** Mapped top-level windows whose title is exactly the given text. */
    std::vector<unsigned long> findWindowsByTitle (const juce::String& title) const;

    /** The window's client area in root coordinates. */
    juce::Rectangle<int> getScreenBounds (unsigned long window) const;

    /** The whole screen, in root coordinates. */
    juce::Rectangle<int> getScreenSize() const;

    /** Sends WM_DELETE_WINDOW, as a window manager's close button does; creates
        the atoms it names if the display lacks them.
    */
    void requestClose (unsigned long window) const;

    /** Moves a top-level window, as a user drags it; the window system may
        place it elsewhere.
    */
    void moveWindow (unsigned long window, juce::Point<int> topLeft) const;

    /** Moves the pointer to a point inside the window and clicks the left button. */
    void clickAt (unsigned long window, juce::Point<int> pointInWindow) const;

    /** The pixels the screen shows inside a rectangle of the root window. */
    juce::Image grabScreen (juce::Rectangle<int> area) const;

private:
    ::_XDisplay* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE (X11Windows)
};

/** Finds an application's main window while it starts. JUCE on X11 maps
    provisional windows under the same title while it builds a window, at the
    screen's origin, and replaces them. The main window is the one titled window
    of the given client size that has stood still, away from the origin, for
    settleMs. Call isSettled() repeatedly until it returns true.
*/
class SettledWindowTracker final
{
public:
    SettledWindowTracker (const X11Windows& x11, const juce::String& title, int width, int height, int settleMs = 500);

    bool isSettled();
    unsigned long getWindow() const
    {
        return window;
    }

private:
    const X11Windows& x11;
    const juce::String title;
    const int width, height, settleMs;
    unsigned long window = 0;
    juce::Rectangle<int> bounds;
    juce::uint32 seenSince = 0;
};
} // namespace testing_support
