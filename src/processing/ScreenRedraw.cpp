#include "ScreenRedraw.h"

/** An invisible component above everything else in a window over the area,
    which notes when the window paints all of it: a window paints each of its
    children that its repaint region covers.
*/
class ScreenRedraw::Witness final : public juce::Component
{
public:
    Witness (juce::Component& parent, juce::Rectangle<int> localArea)
    {
        setInterceptsMouseClicks (false, false);
        setWantsKeyboardFocus (false);
        setAccessible (false);
        setAlwaysOnTop (true);
        setBounds (localArea);
        parent.addAndMakeVisible (this);
    }

    bool isDone() const
    {
        if (! isShowing())
            return true;

        return drawnAt != 0 && juce::Time::getMillisecondCounter() - drawnAt >= (juce::uint32) settleMs;
    }

    void paint (juce::Graphics& g) override
    {
        if (drawnAt == 0 && g.getClipBounds().contains (getLocalBounds()))
            drawnAt = juce::jmax (1u, juce::Time::getMillisecondCounter());
    }

private:
    juce::uint32 drawnAt = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Witness)
};

ScreenRedraw::ScreenRedraw (juce::Rectangle<int> areaOnDesktop)
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
    {
        auto* peer = juce::ComponentPeer::getPeer (i);
        auto* window = &peer->getComponent();

        if (! window->isShowing())
            continue;

        // The witness goes into a window's content (a ResizableWindow keeps
        // its children to itself). Other windows (menus, tooltips, a window
        // without content) are only asked to draw: what they show is theirs.
        auto* resizable = dynamic_cast<juce::ResizableWindow*> (window);
        auto* content = resizable != nullptr ? resizable->getContentComponent() : nullptr;
        auto* target = content != nullptr ? content : window;
        const auto local = target->getLocalArea (nullptr, areaOnDesktop).getIntersection (target->getLocalBounds());

        if (local.isEmpty())
            continue;

        if (content != nullptr)
            witnesses.push_back (std::make_unique<Witness> (*content, local));
        else
            window->repaint (local);

        peer->performAnyPendingRepaintsNow();
    }
}

ScreenRedraw::~ScreenRedraw() = default;

bool ScreenRedraw::isDone() const
{
    return std::all_of (witnesses.begin(), witnesses.end(),
                        [] (const std::unique_ptr<Witness>& witness) { return witness->isDone(); });
}
