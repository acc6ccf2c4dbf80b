// The Windows form of the VST2 test plugins' editor: a child window of the
// host's window that paints the picture with GDI.

#include "PictureWindow.h"

#include <windows.h>

namespace kivrel_vst2
{
namespace
{
constexpr const wchar_t* windowClassName = L"KivrelTestVst2PictureWindow";

// COLORREF keeps red in its lowest byte, the reverse of 0xRRGGBB, so the value cannot be passed
// through as it is: 0xff8000 becomes RGB (255, 128, 0), which is 0x000080ff.
COLORREF toColorRef (std::uint32_t rgb)
{
    return RGB ((rgb >> 16) & 0xffu, (rgb >> 8) & 0xffu, rgb & 0xffu);
}

void fill (HDC dc, int x, int y, int w, int h, std::uint32_t rgb)
{
    // FillRect leaves out the right and bottom edges, so x + w and y + h give exactly w by h
    // pixels: x 20 with w 170 fills columns 20 to 189.
    const RECT area{ x, y, x + w, y + h };
    auto* brush = CreateSolidBrush (toColorRef (rgb));
    FillRect (dc, &area, brush);
    // Every paint makes a new brush for each rectangle. Without this, idle calls would use up the
    // process's GDI handles.
    DeleteObject (brush);
}

void paintPicture (HDC dc, const vst2_pictures::Picture& picture, bool withPicture)
{
    fill (dc, 0, 0, picture.width, picture.height, picture.background);

    if (! withPicture)
        return;

    for (const auto& rect : picture.rects)
        fill (dc, rect.x, rect.y, rect.w, rect.h, rect.rgb);
}

/** The module that holds this code, whichever plugin DLL it is linked into. */
HINSTANCE thisModule()
{
    // Any address inside the module's image identifies it to GetModuleHandleExW. The reference
    // count stays unchanged, so the caller has nothing to release.
    static const char addressInThisModule = 0;
    HMODULE module = nullptr;
    GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                        reinterpret_cast<LPCWSTR> (&addressInThisModule), &module);
    return module;
}

/** What a window paints: its picture, due from the moment it was made. */
struct ShownPicture
{
    // Held by reference, so the picture must outlive the window; the constexpr pictures live as
    // long as the module.
    const vst2_pictures::Picture& picture;
    std::chrono::steady_clock::time_point openedAt = std::chrono::steady_clock::now();

    bool isDue() const
    {
        return vst2_pictures::isPictureDue (picture, std::chrono::steady_clock::now() - openedAt);
    }
};

LRESULT CALLBACK windowProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
        case WM_PAINT:
        {
            PAINTSTRUCT paint{};
            // BeginPaint and EndPaint run even when nothing is drawn: they validate the update
            // region, and without that Windows would send WM_PAINT again and again.
            auto* dc = BeginPaint (window, &paint);

            if (const auto* shown = reinterpret_cast<const ShownPicture*> (GetWindowLongPtrW (window, GWLP_USERDATA));
                shown != nullptr && ! shown->picture.neverPaints)
                paintPicture (dc, shown->picture, shown->isDue());

            EndPaint (window, &paint);
            return 0;
        }

        case WM_ERASEBKGND:
            // Reporting the background as erased also leaves the old screen content alone for a
            // picture with neverPaints.
            return 1; // WM_PAINT covers every pixel

        default:
            return DefWindowProcW (window, message, wParam, lParam);
    }
}

bool registerWindowClass()
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof (windowClass);
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = thisModule();
    windowClass.hCursor = LoadCursor (nullptr, IDC_ARROW);
    windowClass.lpszClassName = windowClassName;

    // A class left registered by another open editor of this module counts as success, since it
    // has the same window procedure.
    return RegisterClassExW (&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

class Win32PictureWindow final : public PictureWindow
{
public:
    explicit Win32PictureWindow (const vst2_pictures::Picture& pictureToShow)
        : shown{ pictureToShow }
    {
    }

    bool create (HWND parent)
    {
        window = CreateWindowExW (0, windowClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                                  shown.picture.width, shown.picture.height, parent, nullptr, thisModule(), nullptr);

        if (window == nullptr)
            return false;

        // The window keeps a plain pointer to the member, so this object must not move while the
        // window lives. A paint that arrived earlier found null and drew nothing, hence the forced
        // repaint that follows.
        SetWindowLongPtrW (window, GWLP_USERDATA, reinterpret_cast<LONG_PTR> (&shown));
        InvalidateRect (window, nullptr, FALSE);
        UpdateWindow (window);
        return true;
    }

    // The window has to go before the class, because Windows refuses to unregister a class that
    // still has windows.
    ~Win32PictureWindow() override
    {
        // The host may already have destroyed its window, and ours with it.
        if (IsWindow (window))
            DestroyWindow (window);

        // The class names this module's window procedure: it must not outlive
        // the module. Refused while another instance's window still uses it.
        UnregisterClassW (windowClassName, thisModule());
    }

    void idle() override
    {
        if (! IsWindow (window))
            return;

        if (shown.picture.leavesTheScreen)
        {
            const auto topLevel = GetAncestor (window, GA_ROOT);
            RECT bounds{};

            // Only the position changes, and y stays as it was. On a screen 1600 pixels wide, a
            // window from 300 to 800 is 500 wide and goes to x = 1600 - 250 = 1350, so its right
            // half is outside.
            if (topLevel != nullptr && GetWindowRect (topLevel, &bounds))
                SetWindowPos (topLevel, nullptr, GetSystemMetrics (SM_CXSCREEN) - (bounds.right - bounds.left) / 2,
                              bounds.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }

        // Paints before returning. As isDue is asked on each paint, this is also what brings up a
        // delayed picture, without a timer.
        RedrawWindow (window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }

private:
    ShownPicture shown;
    HWND window = nullptr;
};
} // namespace

std::unique_ptr<PictureWindow> PictureWindow::open (void* parentWindow, const vst2_pictures::Picture& picture)
{
    auto* parent = static_cast<HWND> (parentWindow);

    // The class is registered last, so a bad parent leaves nothing behind. If create fails later,
    // the editor's destructor unregisters it.
    if (parent == nullptr || ! IsWindow (parent) || ! registerWindowClass())
        return {};

    auto editor = std::make_unique<Win32PictureWindow> (picture);

    if (! editor->create (parent))
        return {};

    return editor;
}
} // namespace kivrel_vst2
