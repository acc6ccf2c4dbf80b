#if defined(_WIN32)

#include "WindowCoverage.h"

#include <windows.h>

#include <dwmapi.h>

namespace
{
// IsWindowVisible stays true for a cloaked window although nothing of it is drawn, so inspect asks
// this as well.
bool isCloaked (HWND window)
{
    // Wine answers E_NOTIMPL: nothing is cloaked there.
    DWORD cloaked = 0;
    return SUCCEEDED (DwmGetWindowAttribute (window, DWMWA_CLOAKED, &cloaked, sizeof (cloaked))) && cloaked != 0;
}

juce::String describe (HWND window)
{
    wchar_t text[256] = {};

    if (GetWindowTextW (window, text, (int) std::size (text)) > 0)
        return juce::String (text);

    if (GetClassNameW (window, text, (int) std::size (text)) > 0)
        return "a window of class " + juce::String (text);

    return "an untitled window";
}

/** The top-level window that holds the component's native window, or none. */
HWND findTopLevel (juce::Component& window)
{
    auto* peer = window.getPeer();
    return peer != nullptr && peer->getNativeHandle() != nullptr
               ? GetAncestor (static_cast<HWND> (peer->getNativeHandle()), GA_ROOT)
               : nullptr;
}

juce::Rectangle<int> toRectangle (const RECT& rect)
{
    return { (int) rect.left, (int) rect.top, (int) (rect.right - rect.left), (int) (rect.bottom - rect.top) };
}
} // namespace

namespace WindowCoverage
{
State inspect (juce::Component& window)
{
    State state;
    const auto ours = findTopLevel (window);
    RECT area{};

    if (ours == nullptr || ! GetWindowRect (ours, &area))
        return state;

    state.shown = IsWindowVisible (ours) && ! IsIconic (ours);
    state.bounds = toRectangle (area);

    // The top-level windows from the top of the z-order down to ours, listed
    // lowest first.
    for (auto other = GetTopWindow (nullptr); other != nullptr && other != ours; other = GetWindow (other, GW_HWNDNEXT))
    {
        RECT bounds{};

        if (GetWindowRect (other, &bounds))
            state.above.insert (state.above.begin(),
                                { describe (other), toRectangle (bounds),
                                  IsWindowVisible (other) && ! IsIconic (other) && ! isCloaked (other) });
    }

    // A few points of the rectangle, as the screen hit-tests them: a window
    // found there that is not ours covers that point whatever the z-order says.
    const POINT points[] = { { (area.left + area.right) / 2, (area.top + area.bottom) / 2 },
                             { area.left + 2, area.top + 2 },
                             { area.right - 3, area.top + 2 },
                             { area.left + 2, area.bottom - 3 },
                             { area.right - 3, area.bottom - 3 } };

    for (const auto& point : points)
    {
        const auto found = WindowFromPoint (point);
        const auto root = found != nullptr ? GetAncestor (found, GA_ROOT) : nullptr;

        if (root != nullptr && root != ours)
            state.above.push_back ({ describe (root), { (int) point.x, (int) point.y, 1, 1 }, true });
    }

    return state;
}

void raise (juce::Component& window)
{
    window.toFront (false);

    if (const auto ours = findTopLevel (window))
    {
        constexpr UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;

        // A window that is on top already is not restacked when told to go
        // on top, and Wine then leaves what the screen shows as it is: under
        // its virtual desktop a window that took the focus can lie over ours
        // there. Out of the topmost band and back to its top, it is restacked.
        SetWindowPos (ours, HWND_NOTOPMOST, 0, 0, 0, 0, flags);
        SetWindowPos (ours, HWND_TOPMOST, 0, 0, 0, 0, flags | SWP_SHOWWINDOW);
    }
}

void redrawWithChildWindows (juce::Component& window)
{
    window.repaint();

    if (const auto ours = findTopLevel (window))
        RedrawWindow (ours, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}
} // namespace WindowCoverage

#endif
