/*
 * Shows a fixed picture in a child window of the host's window, using Xlib. Opening an editor
 * connects to the display, takes over the parent's visual and depth, draws the full picture into
 * an off-screen pixmap and then makes the window, with that pixmap or a plain colour behind it.
 * Nothing runs by itself afterwards: the host's idle calls read the waiting events, switch in a
 * delayed picture and paint again. The host can destroy the window at any time, so setup, idle and
 * teardown each run under a trap that turns X errors into a flag.
 */
#include "X11PictureWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <cstdint>
#include <vector>

namespace kivrel_vst2
{
namespace
{
// Global because Xlib has one error handler per process, a plain function that cannot carry a
// pointer to a trap.
bool xErrorSeen = false;

/** While alive, X errors on any connection set xErrorSeen instead of ending
    the process (Xlib's default); the host's handler comes back afterwards.
*/
struct ScopedXErrorTrap
{
    ScopedXErrorTrap()
        : previous (XSetErrorHandler (
            [] (Display*, XErrorEvent*)
            {
                xErrorSeen = true;
                return 0;
            }))
    {
        // Clears what an earlier trap recorded, so create judges only its own requests.
        xErrorSeen = false;
    }

    ~ScopedXErrorTrap()
    {
        XSetErrorHandler (previous);
    }

    XErrorHandler previous;
};

// Scales a component from 0..255 to the width of the mask and moves it into place; adding 127
// rounds to the nearest step. With mask 0xf800, 128 gives shift 11 and maxValue 31, then (128 * 31
// + 127) / 255 = 16, and 16 << 11 = 0x8000.
unsigned long scaleToMask (std::uint32_t component, unsigned long mask)
{
    // An empty mask has no set bit at which the loop below could stop.
    if (mask == 0)
        return 0;

    int shift = 0;

    while (((mask >> shift) & 1u) == 0)
        ++shift;

    const auto maxValue = mask >> shift;
    return ((component * maxValue + 127u) / 255u) << shift;
}
} // namespace

std::unique_ptr<PictureWindow> PictureWindow::open (void* parentWindow, const vst2_pictures::Picture& picture)
{
    // effEditOpen passes the X11 window id as a pointer-sized integer.
    return X11PictureWindow::open ((unsigned long) reinterpret_cast<std::uintptr_t> (parentWindow), picture);
}

std::unique_ptr<X11PictureWindow> X11PictureWindow::open (unsigned long parentWindow,
                                                          const vst2_pictures::Picture& picture)
{
    // A null name makes Xlib use the DISPLAY environment variable.
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return {};

    // The constructor is private, so make_unique cannot call it. From here on the destructor
    // closes the connection, also when create fails.
    std::unique_ptr<X11PictureWindow> editor (new X11PictureWindow (display, picture));

    if (! editor->create (parentWindow))
        return {};

    return editor;
}

X11PictureWindow::X11PictureWindow (::_XDisplay* displayToUse, const vst2_pictures::Picture& pictureToShow)
    : display (displayToUse)
    , picture (pictureToShow)
{
}

X11PictureWindow::~X11PictureWindow()
{
    // The host may already have destroyed its window, and ours with it.
    const ScopedXErrorTrap trap;

    // The ids are zero for whatever create did not get to make, and window is zero again once idle
    // has seen it destroyed.
    if (window != 0)
        XDestroyWindow (display, window);

    if (backgroundPixmap != 0)
        XFreePixmap (display, backgroundPixmap);

    if (gc != nullptr)
        XFreeGC (display, gc);

    // X errors arrive asynchronously; waiting here delivers them while the trap is still in place.
    XSync (display, False);
    XCloseDisplay (display);
}

bool X11PictureWindow::create (unsigned long parentWindow)
{
    const ScopedXErrorTrap trap;

    XWindowAttributes parent{};

    if (parentWindow == 0 || XGetWindowAttributes (display, parentWindow, &parent) == 0)
        return false;

    // The window shares the parent's depth and visual, so the picture is
    // drawn in the parent's pixel format.
    visual = parent.visual;
    // allocateColour reads visual, depth and colormap, so all three must be set before the first
    // draw.
    depth = parent.depth;
    colormap = parent.colormap;

    const auto width = (unsigned int) picture.width;
    const auto height = (unsigned int) picture.height;

    // A background pixmap must have the depth of its window, and sharing that depth also lets one
    // graphics context draw on both.
    backgroundPixmap = XCreatePixmap (display, parentWindow, width, height, (unsigned int) depth);
    gc = XCreateGC (display, backgroundPixmap, 0, nullptr);
    pictureShown = true; // the pixmap always holds the picture
    draw (backgroundPixmap);
    // draw obeys this flag, so it was raised for the pixmap and now takes its real value: true for
    // a delay of 0, false for one of 3000 ms that has just begun.
    pictureShown = vst2_pictures::isPictureDue (picture, std::chrono::steady_clock::now() - openedAt);

    // Until the picture is due, the window's background is plain.
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = backgroundPixmap;
    attributes.background_pixel = allocateColour (picture.background);
    attributes.border_pixel = 0;
    attributes.colormap = colormap;
    // StructureNotifyMask brings the DestroyNotify by which idle learns that the window is gone.
    attributes.event_mask = ExposureMask | StructureNotifyMask;

    // A window that never paints has no background either: the server then
    // leaves what the screen showed there.
    if (picture.neverPaints)
        attributes.background_pixmap = None;

    // Both backgrounds are filled in above, but the value mask selects one: the pixmap (or None)
    // for a picture that is due or never paints, the plain pixel for one still waiting.
    window = XCreateWindow (display, parentWindow, 0, 0, width, height, 0, depth, InputOutput, (Visual*) visual,
                            (pictureShown || picture.neverPaints ? CWBackPixmap : CWBackPixel) | CWBorderPixel
                                | CWColormap | CWEventMask,
                            &attributes);
    XMapWindow (display, window);

    if (! picture.neverPaints)
        draw (window);
    // The server has handled every request once this returns, so the flag read next covers them
    // all.
    XSync (display, False);

    return ! xErrorSeen;
}

unsigned long X11PictureWindow::allocateColour (std::uint32_t rgb)
{
    const auto red = (rgb >> 16) & 0xffu, green = (rgb >> 8) & 0xffu, blue = rgb & 0xffu;
    auto* v = (Visual*) visual;

    if (v != nullptr && v->c_class == TrueColor)
    {
        const auto colourBits = v->red_mask | v->green_mask | v->blue_mask;
        // At depth 24 with masks covering 0xffffff no bits are left over; at depth 32 the
        // remaining 0xff000000 is added. Depth 32 is a case of its own because unsigned long may
        // have just 32 bits, and shifting by 32 would be undefined.
        const auto depthBits = depth >= 32 ? 0xffffffffUL : ((1UL << depth) - 1);

        // Bits of the depth outside the colour masks are alpha: fully opaque.
        return scaleToMask (red, v->red_mask) | scaleToMask (green, v->green_mask) | scaleToMask (blue, v->blue_mask)
               | (depthBits & ~colourBits);
    }

    XColor colour{};
    // X takes 16-bit components, and 257 spreads 8 bits over that whole range: 0xff becomes 0xffff
    // and 0x80 becomes 0x8080.
    colour.red = (unsigned short) (red * 257u);
    colour.green = (unsigned short) (green * 257u);
    colour.blue = (unsigned short) (blue * 257u);
    colour.flags = DoRed | DoGreen | DoBlue;

    return XAllocColor (display, colormap, &colour) != 0 ? colour.pixel : 0;
}

void X11PictureWindow::draw (unsigned long drawable)
{
    XSetForeground (display, gc, allocateColour (picture.background));
    XFillRectangle (display, drawable, gc, 0, 0, (unsigned int) picture.width, (unsigned int) picture.height);

    if (! pictureShown)
        return;

    if (picture.speckled)
        drawSpeckles (drawable);

    // Drawn last, so that the rectangles stay solid on top of the speckles.
    for (const auto& rect : picture.rects)
    {
        XSetForeground (display, gc, allocateColour (rect.rgb));
        XFillRectangle (display, drawable, gc, rect.x, rect.y, (unsigned int) rect.w, (unsigned int) rect.h);
    }
}

void X11PictureWindow::drawSpeckles (unsigned long drawable)
{
    constexpr int squareSize = 2;
    constexpr std::array<std::uint32_t, 8> colours{ 0xff0000u, 0x00ff00u, 0x0000ffu, 0xffff00u,
                                                    0x00ffffu, 0xff00ffu, 0xffffffu, 0x808080u };
    // Grouping the squares by colour takes one fill call per colour: a 400 by 200 picture has
    // 20000 squares but needs eight calls.
    std::array<std::vector<XRectangle>, colours.size()> squaresOfColour;
    std::uint32_t seed = 12345u;

    for (int y = 0; y < picture.height; y += squareSize)
        for (int x = 0; x < picture.width; x += squareSize)
        {
            seed = seed * 1664525u + 1013904223u; // the same squares on every draw
            // Uses the top byte because the low bits of such a generator repeat after a few steps:
            // its lowest three bits cycle within eight, which would show as a regular pattern.
            squaresOfColour[(seed >> 24) % colours.size()].push_back (
                { (short) x, (short) y, (unsigned short) squareSize, (unsigned short) squareSize });
        }

    for (size_t i = 0; i < colours.size(); ++i)
    {
        XSetForeground (display, gc, allocateColour (colours[i]));
        XFillRectangles (display, drawable, gc, squaresOfColour[i].data(), (int) squaresOfColour[i].size());
    }
}

void X11PictureWindow::idle()
{
    const ScopedXErrorTrap trap;

    // XNextEvent blocks on an empty queue, so XPending is asked first each time. Expose needs no
    // case of its own, as the window is drawn again below.
    while (XPending (display) > 0)
    {
        XEvent event{};
        XNextEvent (display, &event);

        // Forgetting the id keeps the steps below and the destructor from using a window that no
        // longer exists.
        if (event.type == DestroyNotify && event.xdestroywindow.window == window)
            window = 0;
    }

    if (picture.neverPaints)
    {
        XFlush (display);
        return;
    }

    if (window != 0 && ! pictureShown
        && vst2_pictures::isPictureDue (picture, std::chrono::steady_clock::now() - openedAt))
    {
        pictureShown = true;
        // Changing the background does not repaint the window; the draw further down shows the
        // picture within this same call. The flag stays set, so the switch happens once.
        XSetWindowBackgroundPixmap (display, window, backgroundPixmap);
    }

    if (window != 0 && picture.leavesTheScreen)
        moveTopLevelWindowHalfOffTheScreen();

    if (window != 0)
        draw (window);

    XFlush (display);
}

void X11PictureWindow::moveTopLevelWindowHalfOffTheScreen()
{
    // The top-level window is the ancestor whose parent is the root window.
    Window topLevel = window, root = 0, parent = 0, *children = nullptr;
    unsigned int childCount = 0;

    // Climbs one parent at a time, for example from the editor to the host's window to a window
    // manager's frame, and stops at the frame because its parent is the root. Xlib allocates the
    // child list on each step, so it is freed although only the parent matters.
    while (XQueryTree (display, topLevel, &root, &parent, &children, &childCount) != 0)
    {
        if (children != nullptr)
            XFree (children);

        if (parent == root || parent == 0)
            break;

        topLevel = parent;
    }

    XWindowAttributes attributes{};

    // If the climb got nowhere, topLevel is still the editor's own window, which must not be
    // moved.
    if (topLevel == window || XGetWindowAttributes (display, topLevel, &attributes) == 0)
        return;

    // Half the width stays visible: on a screen of 1600, a window 500 wide goes to x = 1600 - 250
    // = 1350, with y unchanged.
    XMoveWindow (display, topLevel, DisplayWidth (display, DefaultScreen (display)) - attributes.width / 2,
                 attributes.y);
}
} // namespace kivrel_vst2
