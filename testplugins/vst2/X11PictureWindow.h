#pragma once

#include "PictureWindow.h"

#include <chrono>
#include <memory>

struct _XDisplay;
struct _XGC;

namespace kivrel_vst2
{
/** A plugin editor on X11: a child window of the host's window, on a display
    connection of its own, showing a fixed picture. The picture is also the
    window's background, so the X server itself restores it whenever the host
    clears or uncovers the window; it is drawn again on every Expose and idle
    call as well.
*/
class X11PictureWindow final : public PictureWindow
{
public:
    /** Opens the window inside the host's window; nullptr when X refuses. */
    static std::unique_ptr<X11PictureWindow> open (unsigned long parentWindow, const vst2_pictures::Picture& picture);

    ~X11PictureWindow() override;

    /** Handles the events that wait on the connection and draws the picture again. */
    void idle() override;

private:
    X11PictureWindow (::_XDisplay* display, const vst2_pictures::Picture& picture);

    bool create (unsigned long parentWindow);
    unsigned long allocateColour (std::uint32_t rgb);
    void draw (unsigned long drawable);
    void drawSpeckles (unsigned long drawable);
    void moveTopLevelWindowHalfOffTheScreen();

    ::_XDisplay* display = nullptr;
    const vst2_pictures::Picture& picture;
    void* visual = nullptr;
    int depth = 0;
    unsigned long colormap = 0, window = 0, backgroundPixmap = 0;
    ::_XGC* gc = nullptr;
    const std::chrono::steady_clock::time_point openedAt = std::chrono::steady_clock::now();
    bool pictureShown = false;
};
} // namespace kivrel_vst2
