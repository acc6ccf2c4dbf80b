// JUCE looks the window manager's atoms up once, when it first connects to the
// display, and only if they already exist. On a bare virtual display they do
// not, and JUCE's windows then send requests that name atom 0, which end a
// process that is not a JUCE application (only an application gets JUCE's
// forgiving X error handler). The connection below creates them while the
// executable starts, before JUCE does, and stays open for the whole run so
// that the X server keeps them.

#include <X11/Xlib.h>

#include <initializer_list>

namespace
{
class WindowManagerAtoms final
{
public:
    WindowManagerAtoms()
        : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;

        for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                            "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            XInternAtom (display, name, False);

        XSync (display, False);
    }

    ~WindowManagerAtoms()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    WindowManagerAtoms (const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

private:
    Display* display;
};

const WindowManagerAtoms windowManagerAtoms;
} // namespace
