#if defined(__linux__) || defined(__FreeBSD__)

// Through JUCE's own display connection, so that everything JUCE has asked of
// the server is ordered before the questions asked here.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "WindowCoverage.h"

#include <X11/Xutil.h>

namespace
{
/** The child of the root window that holds the window: the window itself
    without a window manager, its frame with one.
*/
::Window findTopLevel (::Display* display, ::Window window)
{
    for (;;)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return 0;

        if (children != nullptr)
            XFree (children);

        if (parent == root || parent == 0)
            return window;

        window = parent;
    }
}

/** The window's title, or that of the first titled window inside it (a
    window manager's frame holds the titled client), else its id.
*/
juce::String describe (::Display* display, ::Window window, int depth = 0)
{
    char* name = nullptr;

    if (XFetchName (display, window, &name) != 0 && name != nullptr)
    {
        const auto title = juce::String::fromUTF8 (name);
        XFree (name);

        if (title.isNotEmpty())
            return title;
    }

    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    if (depth < 2 && XQueryTree (display, window, &root, &parent, &children, &count) != 0 && children != nullptr)
    {
        juce::String inner;

        for (unsigned int i = count; i-- > 0 && inner.isEmpty();)
            if (const auto title = describe (display, children[i], depth + 1);
                ! title.startsWith ("an untitled window"))
                inner = title;

        XFree (children);

        if (inner.isNotEmpty())
            return inner;
    }

    return "an untitled window (0x" + juce::String::toHexString ((juce::pointer_sized_int) window) + ")";
}

juce::Rectangle<int> boundsOf (const XWindowAttributes& attributes)
{
    return { attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
             attributes.height + 2 * attributes.border_width };
}
} // namespace

namespace WindowCoverage
{
State inspect (juce::Component& window)
{
    State state;
    auto* peer = window.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (peer == nullptr || peer->getNativeHandle() == nullptr || display == nullptr)
        return state;

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    XSync (display, False);

    const auto ours = findTopLevel (display, (::Window) (juce::pointer_sized_uint) peer->getNativeHandle());
    XWindowAttributes attributes{};

    if (ours == 0 || XGetWindowAttributes (display, ours, &attributes) == 0)
        return state;

    state.shown = attributes.map_state == IsViewable;
    state.bounds = boundsOf (attributes);

    // The root's children, bottom to top: those after ours are above it.
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, attributes.root, &root, &parent, &children, &count) == 0 || children == nullptr)
        return state;

    bool above = false;

    for (unsigned int i = 0; i < count; ++i)
    {
        if (children[i] == ours)
        {
            above = true;
            continue;
        }

        XWindowAttributes other{};

        // Input-only windows show nothing; unmapped ones are not there.
        if (above && XGetWindowAttributes (display, children[i], &other) != 0 && other.c_class == InputOutput
            && other.map_state == IsViewable && boundsOf (other).intersects (state.bounds))
            state.above.push_back ({ describe (display, children[i]), boundsOf (other), true });
    }

    XFree (children);
    return state;
}

void raise (juce::Component& window)
{
    window.toFront (false);

    auto* peer = window.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (peer == nullptr || peer->getNativeHandle() == nullptr || display == nullptr)
        return;

    // Without a window manager toFront asks for nothing that restacks the
    // window; raising its top-level window directly does.
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    const auto ours = findTopLevel (display, (::Window) (juce::pointer_sized_uint) peer->getNativeHandle());

    if (ours != 0)
        XRaiseWindow (display, ours);

    XSync (display, False);
}

void redrawWithChildWindows (juce::Component& window)
{
    window.repaint();
}
} // namespace WindowCoverage

#endif
