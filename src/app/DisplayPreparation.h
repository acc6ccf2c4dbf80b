#pragma once

/** Gets the X display ready for the application's windows before JUCE first
    connects to it; call once on the message thread, before the desktop or any
    window is created. Does nothing on other platforms or without a display.

    JUCE looks up the window-manager protocol atoms (WM_PROTOCOLS,
    WM_DELETE_WINDOW and their kin) once, as it connects, and only takes them if
    they already exist. On a bare X server (a virtual display without a window
    manager, or one that has reset after its last client left) they do not, so
    JUCE's windows announce no protocols and JUCE ignores every close request,
    even after another client has created the atoms: the window could never be
    closed. This creates the atoms, as a window manager does when it starts, and
    has JUCE connect while they exist.
*/
void prepareDisplayForWindows();
