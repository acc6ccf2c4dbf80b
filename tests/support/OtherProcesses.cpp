#include "support/OtherProcesses.h"

#include "processing/WorkerPlatform.h"
#include "processing/WorkerProtocol.h"

#if JUCE_WINDOWS
#include <windows.h>

#include <tlhelp32.h>
#else
#include "support/X11Windows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fstream>
#include <iterator>
#include <string>
#endif

#if ! JUCE_WINDOWS
namespace
{
/** A worker's keeper has the worker's arguments; it is part of the worker,
    not a worker of its own, and ends with the worker's group.
*/
bool isWorkersKeeper (const juce::File& process)
{
    std::ifstream stream (process.getChildFile ("comm").getFullPathName().toStdString());
    std::string name;
    return std::getline (stream, name) && name == WorkerPlatform::keeperProcessName;
}
} // namespace
#endif

namespace testing_support
{
bool isWindowShown (const juce::String& title)
{
#if JUCE_WINDOWS
    // The search finds hidden windows as well, so visibility needs its own test.
    const auto window = FindWindowW (nullptr, title.toWideCharPointer());
    return window != nullptr && IsWindowVisible (window);
#else
    return ! X11Windows().findWindowsByTitle (title).empty();
#endif
}

int countWorkerProcesses (const juce::File& hostDataFolder)
{
    return findWorkerProcesses (hostDataFolder).size();
}

juce::Array<int> findWorkerProcesses (const juce::File& hostDataFolder)
{
    juce::Array<int> found;

#if JUCE_WINDOWS
    // The tests run in their own executables, so every process of the tool's
    // executable that a test did not start as its main window is a worker;
    // the tests that look for them start none.
    juce::ignoreUnused (hostDataFolder);
    const auto snapshot = CreateToolhelp32Snapshot (TH32CS_SNAPPROCESS, 0);

    if (snapshot == INVALID_HANDLE_VALUE)
        return found;

    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof (entry);

    for (auto more = Process32FirstW (snapshot, &entry); more; more = Process32NextW (snapshot, &entry))
        if (juce::String (entry.szExeFile).equalsIgnoreCase ("FavoriteThumbnailGenerator.exe"))
            found.add ((int) entry.th32ProcessID);

    CloseHandle (snapshot);
#else
    // Every process's arguments, NUL-separated: a worker's first is the token,
    // its second the host data folder.
    // (The files of /proc tell no size, so JUCE would read none of them.)
    for (const auto& process : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        if (! process.getFileName().containsOnly ("0123456789"))
            continue;

        std::ifstream stream (process.getChildFile ("cmdline").getFullPathName().toStdString(), std::ios::binary);
        std::string program, token, folder;

        if (std::getline (stream, program, '\0') && std::getline (stream, token, '\0')
            && std::getline (stream, folder, '\0') && token == WorkerProtocol::commandLineToken
            && juce::File (juce::String::fromUTF8 (folder.data(), (int) folder.size())) == hostDataFolder
            && ! isWorkersKeeper (process))
            found.add (process.getFileName().getIntValue());
    }
#endif

    return found;
}

bool isProcessRunning (int processId)
{
#if JUCE_WINDOWS
    const auto process = OpenProcess (PROCESS_QUERY_LIMITED_INFORMATION, FALSE, (DWORD) processId);

    if (process == nullptr)
        return false;

    DWORD exitCode = 0;
    // A process that has ended can still be opened while someone holds a handle to it, so opening
    // it proves nothing and the exit code decides.
    const auto running = GetExitCodeProcess (process, &exitCode) && exitCode == STILL_ACTIVE;
    CloseHandle (process);
    return running;
#else
    // "pid (name) state ...": a zombie (Z) or a dying process (X) has ended.
    std::ifstream stream ("/proc/" + std::to_string (processId) + "/stat");
    std::string text ((std::istreambuf_iterator<char> (stream)), std::istreambuf_iterator<char>());
    // The name may hold spaces and parentheses itself, so the last closing one is sought: in "42
    // (a) b) S 1" it is at index 8 and the state, S, at 10.
    const auto afterName = text.rfind (')');

    // For a process that is gone the file cannot be read and the text is empty, which ends here as
    // not running.
    if (afterName == std::string::npos || afterName + 2 >= text.size())
        return false;

    const auto state = text[afterName + 2];
    return state != 'Z' && state != 'X';
#endif
}

juce::String describeProcesses (const juce::Array<int>& processIds)
{
    juce::StringArray descriptions;

    for (const auto id : processIds)
    {
#if JUCE_WINDOWS
        descriptions.add (juce::String (id));
#else
        std::ifstream stream ("/proc/" + std::to_string (id) + "/status");
        juce::StringArray fields;

        // A search from position 0 backwards can match only at the start, so this tests for a
        // prefix. The fields keep the order of the file, and their tabs become spaces.
        for (std::string line; std::getline (stream, line);)
            for (const auto* name : { "State:", "PPid:", "TracerPid:", "Threads:", "SigPnd:", "ShdPnd:" })
                if (line.rfind (name, 0) == 0)
                    fields.add (juce::String (line).replace ("\t", " "));

        // No fields at all means that the status could not be read, which is reported as gone.
        descriptions.add (juce::String (id) + " "
                          + (fields.isEmpty() ? juce::String ("(gone)") : "(" + fields.joinIntoString (", ") + ")"));
#endif
    }

    return descriptions.joinIntoString ("; ");
}

juce::Rectangle<int> findWindowBounds (const juce::String& title)
{
#if JUCE_WINDOWS
    RECT bounds{};
    const auto window = FindWindowW (nullptr, title.toWideCharPointer());

    if (window == nullptr || ! IsWindowVisible (window) || ! GetWindowRect (window, &bounds))
        return {};

    // The edges are turned into a size: left 100 and right 500 give a width of 400.
    return { (int) bounds.left, (int) bounds.top, (int) (bounds.right - bounds.left),
             (int) (bounds.bottom - bounds.top) };
#else
    const X11Windows x11;
    const auto windows = x11.findWindowsByTitle (title);
    // Of several windows with the title, the first one found is measured; without one the
    // rectangle is empty.
    return windows.empty() ? juce::Rectangle<int>() : x11.getScreenBounds (windows.front());
#endif
}

bool moveWindow (const juce::String& title, juce::Point<int> topLeft)
{
#if JUCE_WINDOWS
    const auto window = FindWindowW (nullptr, title.toWideCharPointer());
    // The flags make the call ignore the zero size and the null neighbour, so only the position
    // changes and the window is not activated.
    return window != nullptr && IsWindowVisible (window)
           && SetWindowPos (window, nullptr, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
#else
    const X11Windows x11;
    const auto windows = x11.findWindowsByTitle (title);

    if (windows.empty())
        return false;

    x11.moveWindow (windows.front(), topLeft);
    return true;
#endif
}

#if JUCE_WINDOWS
struct CoveringWindow::Native
{
    // Stays null when the window could not be created; raise and the destructor then do nothing.
    HWND window = nullptr;
};

CoveringWindow::CoveringWindow (const juce::String& title, juce::Rectangle<int> bounds, Kind kind)
    : native (std::make_unique<Native>())
{
    const DWORD stacking = kind == Kind::keptAbove ? WS_EX_TOPMOST : 0;
    native->window = CreateWindowExW (stacking | WS_EX_TOOLWINDOW, L"STATIC", title.toWideCharPointer(),
                                      WS_POPUP | WS_VISIBLE | WS_BORDER, bounds.getX(), bounds.getY(),
                                      bounds.getWidth(), bounds.getHeight(), nullptr, nullptr, nullptr, nullptr);

    if (kind == Kind::keptAbove)
        raise();
}

CoveringWindow::~CoveringWindow()
{
    // Windows lets only the thread that created a window destroy it, so the object must be
    // destroyed on the thread that made it.
    if (native->window != nullptr)
        DestroyWindow (native->window);
}

void CoveringWindow::raise()
{
    if (native->window != nullptr)
        SetWindowPos (native->window, HWND_TOPMOST, 0, 0, 0, 0,
                      SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CoveringWindow::takeFocus()
{
    if (native->window != nullptr)
    {
        // A window shown first takes the focus when it appears: it is taken
        // away first, so that the focus truly comes to the window now.
        SetFocus (nullptr);
        SetForegroundWindow (native->window);
        SetFocus (native->window);
    }
}
#else
struct CoveringWindow::Native
{
    ::Display* display = nullptr;
    ::Window window = 0;
};

CoveringWindow::CoveringWindow (const juce::String& title, juce::Rectangle<int> bounds, Kind)
    : native (std::make_unique<Native>())
{
    // Without a window manager no window is kept above another: either kind
    // stays where it is stacked until it is raised.
    native->display = XOpenDisplay (nullptr);

    if (native->display == nullptr)
        return;

    const auto screen = DefaultScreen (native->display);
    native->window =
        XCreateSimpleWindow (native->display, RootWindow (native->display, screen), bounds.getX(), bounds.getY(),
                             (unsigned int) bounds.getWidth(), (unsigned int) bounds.getHeight(), 0, 0,
                             WhitePixel (native->display, screen));
    XStoreName (native->display, native->window, title.toRawUTF8());

    // Placed where asked, as a window manager would leave a window the user placed.
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = bounds.getX();
    hints.y = bounds.getY();
    hints.width = bounds.getWidth();
    hints.height = bounds.getHeight();
    XSetWMNormalHints (native->display, native->window, &hints);

    XMapRaised (native->display, native->window);
    XSync (native->display, False);
}

CoveringWindow::~CoveringWindow()
{
    if (native->display == nullptr)
        return;

    // The window goes first, as destroying it needs the open connection.
    if (native->window != 0)
        XDestroyWindow (native->display, native->window);

    XCloseDisplay (native->display);
}

void CoveringWindow::raise()
{
    if (native->display != nullptr && native->window != 0)
    {
        XRaiseWindow (native->display, native->window);
        XSync (native->display, False);
    }
}

void CoveringWindow::takeFocus()
{
    if (native->display != nullptr && native->window != 0)
    {
        XRaiseWindow (native->display, native->window);
        XSetInputFocus (native->display, native->window, RevertToParent, CurrentTime);
        XSync (native->display, False);
    }
}
#endif
} // namespace testing_support
