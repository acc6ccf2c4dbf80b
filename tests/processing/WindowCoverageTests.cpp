// What the window system shows above an editor's window, as the capture looks
// at it: menus and tooltips are windows too, and the commonest to pop up over
// an editor. On X11 they are override-redirect windows, which no window
// manager stacks or frames.
#include "processing/WindowCoverage.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
#include <X11/Xlib.h>
#endif

namespace
{
/** A window like a plugin editor's: a plain frame, no title bar, in front. */
class EditorLikeWindow final : public juce::DocumentWindow
{
public:
    EditorLikeWindow()
        : juce::DocumentWindow ("Coverage test editor", juce::Colours::darkgreen, 0)
    {
        setTitleBarHeight (0);
        setUsingNativeTitleBar (false);
        setBounds (100, 100, 400, 200);
        setVisible (true);
        WindowCoverage::raise (*this);
    }
};

/** A window that pops up over others without the window manager: a JUCE
    popup menu of this process, or (on X11) another application's tooltip.
*/
class PopUp
{
public:
    virtual ~PopUp() = default;
    virtual void showOver (juce::Rectangle<int> area) = 0;
    virtual void close() = 0;
};

class OwnPopupMenu final : public PopUp
{
public:
    void showOver (juce::Rectangle<int> area) override
    {
        menu.addItem (1, "Load preset...");
        menu.addItem (2, "Save preset...");
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (area));
    }

    void close() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
    }

private:
    juce::PopupMenu menu;
};

#if JUCE_LINUX
/** An override-redirect window of another X client, as another program's
    tooltip is: mapped straight above every window, with a title.
*/
class OtherClientsTooltip final : public PopUp
{
public:
    OtherClientsTooltip()
        : display (XOpenDisplay (nullptr))
    {
    }

    ~OtherClientsTooltip() override
    {
        close();

        if (display != nullptr)
            XCloseDisplay (display);
    }

    void showOver (juce::Rectangle<int> area) override
    {
        if (display == nullptr)
            return;

        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = WhitePixel (display, DefaultScreen (display));
        window = XCreateWindow (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), 0, CopyFromParent,
                                InputOutput, nullptr, CWOverrideRedirect | CWBackPixel, &attributes);
        XStoreName (display, window, "Tooltip of another program");
        XMapRaised (display, window);
        XSync (display, False);
    }

    void close() override
    {
        if (display != nullptr && window != 0)
        {
            XDestroyWindow (display, window);
            XSync (display, False);
            window = 0;
        }
    }

private:
    ::Display* display = nullptr;
    ::Window window = 0;

    JUCE_DECLARE_NON_COPYABLE (OtherClientsTooltip)
};
#endif

struct PopUpCase
{
    const char* description;
    std::function<std::unique_ptr<PopUp>()> make;
    std::optional<juce::String> name; // the coverer's name, where the pop-up has a title of its own
};

void PrintTo (const PopUpCase& c, std::ostream* out)
{
    *out << c.description;
}

std::optional<juce::String> findCoverer (juce::Component& window)
{
    const auto state = WindowCoverage::inspect (window);
    return WindowCoverage::findCoverer (state.bounds, state.above);
}

class PopUpOverAnEditor : public ::testing::TestWithParam<PopUpCase>
{
};

TEST_P (PopUpOverAnEditor, CoversItWhileItIsShownAndNoLongerOnceItCloses)
{
    EditorLikeWindow editor;
    ASSERT_TRUE (testing_support::pumpUntil ([&editor] { return WindowCoverage::inspect (editor).shown; }));
    ASSERT_EQ (findCoverer (editor), std::nullopt) << "nothing is above the editor before the pop-up";

    const auto popUp = GetParam().make();
    popUp->showOver (editor.getScreenBounds().withSizeKeepingCentre (120, 30));

    std::optional<juce::String> coverer;
    EXPECT_TRUE (testing_support::pumpUntil (
        [&]
        {
            coverer = findCoverer (editor);
            return coverer.has_value();
        }))
        << "the pop-up was not found above the editor";

    if (GetParam().name.has_value())
    {
        EXPECT_EQ (coverer, GetParam().name);
    }

    // The capture would go on only once nothing is found above.
    popUp->close();
    EXPECT_TRUE (testing_support::pumpUntil ([&] { return ! findCoverer (editor).has_value(); }))
        << "still covered by " << findCoverer (editor).value_or ("nothing");
}

const PopUpCase popUps[] = {
    { "a popup menu of the tool's own", [] { return std::make_unique<OwnPopupMenu>(); }, std::nullopt },
#if JUCE_LINUX
    { "another program's tooltip", [] { return std::make_unique<OtherClientsTooltip>(); },
      juce::String ("Tooltip of another program") },
#endif
};

INSTANTIATE_TEST_SUITE_P (MenusAndTooltips, PopUpOverAnEditor, ::testing::ValuesIn (popUps),
                          [] (const ::testing::TestParamInfo<PopUpCase>& caseInfo)
                          { return "Case" + std::to_string (caseInfo.index); });
} // namespace
