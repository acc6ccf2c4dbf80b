#pragma once

#include "Vst2Pictures.h"

#include <memory>

namespace kivrel_vst2
{
/** A VST2 test plugin's editor: a child window of the host's window showing a
    fixed picture. X11PictureWindow is the Linux form, Win32PictureWindow the
    Windows form; each platform's file defines open().
*/
class PictureWindow
{
public:
    /** Opens the editor inside the host's window (an X11 window id on Linux, an
        HWND on Windows, as effEditOpen passes it); nullptr when that fails.
    */
    static std::unique_ptr<PictureWindow> open (void* parentWindow, const vst2_pictures::Picture& picture);

    virtual ~PictureWindow() = default;

    /** Called from effEditIdle: handles what waits for the window and draws the picture again. */
    virtual void idle() = 0;

protected:
    PictureWindow() = default;

private:
    PictureWindow (const PictureWindow&) = delete;
    PictureWindow& operator= (const PictureWindow&) = delete;
};
} // namespace kivrel_vst2
