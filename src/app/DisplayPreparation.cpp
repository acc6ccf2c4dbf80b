// The X11 parts of JUCE are needed here: the display connection JUCE makes.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "DisplayPreparation.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD

void prepareDisplayForWindows()
{
    // Once JUCE is connected its atoms are fixed; this must come first.
    jassert (juce::XWindowSystem::getInstanceWithoutCreating() == nullptr);

    // The display JUCE is about to open.
    juce::String displayName (getenv ("DISPLAY"));

    if (displayName.isEmpty())
        displayName = ":0.0";

    // Before this process's first connection, as JUCE's own connection needs it.
    XInitThreads();

    auto* display = XOpenDisplay (displayName.toRawUTF8());

    if (display == nullptr)
        return;

    for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                        "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
        XInternAtom (display, name, False);

    XSync (display, False);

    // JUCE connects now and finds the atoms. A server keeps its atoms while any
    // client is connected, so this connection may go as soon as JUCE's is open.
    juce::XWindowSystem::getInstance();

    XCloseDisplay (display);
}

#else

void prepareDisplayForWindows() {}

#endif
