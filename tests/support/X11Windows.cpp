/*
 * Finds, measures, moves, closes, clicks and captures windows of any process through Xlib, and
 * tells when a window has come to rest. Each X11Windows object holds one connection, which is null
 * when the display could not be opened; its methods then return false or empty results, or do
 * nothing. Searching and measuring ignore X errors, since another process may destroy a window at
 * any time. Requests that wait for no reply end with a flush, as they could otherwise stay in
 * Xlib's buffer. SettledWindowTracker builds on searching and measuring, and has to be polled.
 */
#include "X11Windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace testing_support
{
namespace
{
/** Windows of other processes can vanish between two requests about them.
    While one of these is alive, the errors that causes are ignored instead of
    ending the process, and the previous handler comes back afterwards.
*/
struct ScopedIgnoreXErrors
{
    // The handler belongs to the whole process, not to one display, and Xlib's default one exits
    // on a protocol error.
    ScopedIgnoreXErrors()
        : previous (XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; }))
    {
    }

    ~ScopedIgnoreXErrors()
    {
        XSetErrorHandler (previous);
    }

    XErrorHandler previous;
};

juce::String readTextProperty (Display* display, Window window, const char* propertyName)
{
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;

    // A property whose name the display does not know is on no window.
    const auto property = XInternAtom (display, propertyName, True);

    // The length counts 32-bit units, so at most 4096 bytes of a property are read.
    if (property == None
        || XGetWindowProperty (display, window, property, 0, 1024, False, AnyPropertyType, &actualType, &actualFormat,
                               &count, &remaining, &data)
               != Success
        || data == nullptr)
        return {};

    const auto text = actualFormat == 8 ? juce::String::fromUTF8 ((const char*) data, (int) count) : juce::String();
    XFree (data);
    return text;
}

juce::String getWindowTitle (Display* display, Window window)
{
    // _NET_WM_NAME holds UTF-8 by convention; the older WM_NAME serves only when that one is
    // missing or empty.
    const auto title = readTextProperty (display, window, "_NET_WM_NAME");
    return title.isNotEmpty() ? title : readTextProperty (display, window, "WM_NAME");
}

void collectWindows (Display* display, Window parent, const juce::String& title, std::vector<unsigned long>& found)
{
    Window root = 0, parentOfParent = 0;
    Window* children = nullptr;
    unsigned int numChildren = 0;

    // Zero means the query failed, for instance because the window has just gone; its branch is
    // then skipped.
    if (XQueryTree (display, parent, &root, &parentOfParent, &children, &numChildren) == 0)
        return;

    for (unsigned int i = 0; i < numChildren; ++i)
    {
        XWindowAttributes attributes{};

        // A match ends the descent on its branch, so a child with the same title is not reported
        // as well. Other windows are searched further, because a window manager may wrap a
        // client's window in a frame of its own.
        if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable
            && getWindowTitle (display, children[i]) == title)
            found.push_back (children[i]);
        else
            collectWindows (display, children[i], title, found);
    }

    if (children != nullptr)
        XFree (children);
}
} // namespace

static void createWindowManagerAtoms (Display* display)
{
    for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                        "WM_STATE", "_NET_WM_NAME", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
        XInternAtom (display, name, False);

    XSync (display, False);
}

void X11Windows::prepareDisplay()
{
    // An X server that loses its last client resets and forgets its atoms, so
    // this connection stays open for the rest of the process.
    static Display* const display = XOpenDisplay (nullptr);

    if (display != nullptr)
        createWindowManagerAtoms (display);
}

X11Windows::X11Windows()
    : display (XOpenDisplay (nullptr))
{
    if (display != nullptr)
        createWindowManagerAtoms (display);
}

// Creates no atoms, unlike the default constructor, so that hasAtom can show what the display
// already knew.
X11Windows::X11Windows (const juce::String& displayName)
    : display (XOpenDisplay (displayName.toRawUTF8()))
{
}

X11Windows::~X11Windows()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

bool X11Windows::hasAtom (const char* name) const
{
    return display != nullptr && XInternAtom (display, name, True) != None;
}

std::vector<unsigned long> X11Windows::findWindowsByTitle (const juce::String& title) const
{
    std::vector<unsigned long> found;
    const ScopedIgnoreXErrors ignoreErrors;

    if (display != nullptr)
        collectWindows (display, DefaultRootWindow (display), title, found);

    return found;
}

juce::Rectangle<int> X11Windows::getScreenBounds (unsigned long window) const
{
    XWindowAttributes attributes{};
    const ScopedIgnoreXErrors ignoreErrors;

    if (display == nullptr || XGetWindowAttributes (display, window, &attributes) == 0)
        return {};

    int x = 0, y = 0;
    Window child = 0;
    // The x and y in the attributes are relative to the parent, which may be a frame, so the
    // window's own corner is translated to the root window instead.
    XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
    return { x, y, attributes.width, attributes.height };
}

juce::Rectangle<int> X11Windows::getScreenSize() const
{
    if (display == nullptr)
        return {};

    const auto screen = DefaultScreen (display);
    return { 0, 0, DisplayWidth (display, screen), DisplayHeight (display, screen) };
}

void X11Windows::requestClose (unsigned long window) const
{
    if (display == nullptr)
        return;

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;

    // With an empty event mask the server delivers the event to the client that created the
    // window, and that client decides whether to close it.
    XSendEvent (display, window, False, NoEventMask, &event);
    XFlush (display);
}

void X11Windows::moveWindow (unsigned long window, juce::Point<int> topLeft) const
{
    if (display == nullptr)
        return;

    XMoveWindow (display, window, topLeft.x, topLeft.y);
    XFlush (display);
}

void X11Windows::clickAt (unsigned long window, juce::Point<int> pointInWindow) const
{
    if (display == nullptr)
        return;

    const auto bounds = getScreenBounds (window);
    // A window at (100, 50) and a point of (20, 10) give a click at (120, 60). The server treats
    // it like real input, so a window covering that point gets the click instead.
    XTestFakeMotionEvent (display, -1, bounds.getX() + pointInWindow.x, bounds.getY() + pointInWindow.y, CurrentTime);
    XTestFakeButtonEvent (display, 1, True, 10);
    XTestFakeButtonEvent (display, 1, False, 10);
    XFlush (display);
}

juce::Image X11Windows::grabScreen (juce::Rectangle<int> area) const
{
    // The area must lie wholly on the screen, or XGetImage fails with an X error.
    if (display == nullptr || area.isEmpty())
        return {};

    auto* xImage = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                              (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);

    if (xImage == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);

    // Pixels are taken as 0xRRGGBB, and alpha is forced to 255 because the unused top byte may be
    // zero.
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            image.setPixelAt (x, y,
                              juce::Colour ((juce::uint32) XGetPixel (xImage, x, y)).withAlpha ((juce::uint8) 255));

    XDestroyImage (xImage);
    return image;
}
//==============================================================================
SettledWindowTracker::SettledWindowTracker (const X11Windows& x11In, const juce::String& titleIn, int widthIn,
                                            int heightIn, int settleMsIn)
    : x11 (x11In)
    , title (titleIn)
    , width (widthIn)
    , height (heightIn)
    , settleMs (settleMsIn)
{
}

bool SettledWindowTracker::isSettled()
{
    const auto windows = x11.findWindowsByTitle (title);
    const auto now = juce::Time::getMillisecondCounter();
    // No window, or several with this title, give an empty rectangle, which no real size matches
    // below.
    const auto current = windows.size() == 1 ? x11.getScreenBounds (windows.front()) : juce::Rectangle<int>();

    // A window at exactly (0, 0) never counts as settled. Clearing the stored id restarts the wait
    // at the next match, even if the bounds are the same as before.
    if (current.getWidth() != width || current.getHeight() != height || current.getPosition().isOrigin())
    {
        window = 0;
        return false;
    }

    if (windows.front() != window || current != bounds)
    {
        window = windows.front();
        bounds = current;
        seenSince = now;
    }

    // With settleMs at 300 and the last change at 1000, a call at 1200 gives false and one at 1300
    // true. The unsigned subtraction stays right when the counter wraps.
    return now - seenSince >= (juce::uint32) settleMs;
}
} // namespace testing_support
