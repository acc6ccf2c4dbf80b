#include "FavoriteThumbnailGeneratorApplication.h"

#include "DisplayPreparation.h"
#include "ui/MainComponent.h"

#include <BinaryData.h>

FavoriteThumbnailGeneratorApplication::~FavoriteThumbnailGeneratorApplication()
{
    mainWindow.reset();
}

const juce::String FavoriteThumbnailGeneratorApplication::getApplicationName()
{
    return "Kivrel Host Favorites Thumbnail Generator";
}

const juce::String FavoriteThumbnailGeneratorApplication::getApplicationVersion()
{
    return "1.0.0";
}

bool FavoriteThumbnailGeneratorApplication::moreThanOneInstanceAllowed()
{
    return false;
}

void FavoriteThumbnailGeneratorApplication::initialise (const juce::String&)
{
    // Before the window: without this, closing it can go unheard on a bare X server.
    prepareDisplayForWindows();
    mainWindow = std::make_unique<MainWindow> (getApplicationName());
}

void FavoriteThumbnailGeneratorApplication::shutdown()
{
    mainWindow.reset();
}

void FavoriteThumbnailGeneratorApplication::anotherInstanceStarted (const juce::String&) {}

void FavoriteThumbnailGeneratorApplication::systemRequestedQuit()
{
    quit();
}

//==============================================================================
FavoriteThumbnailGeneratorApplication::MainWindow::MainWindow (const juce::String& name)
    : DocumentWindow (
        name,
        juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        DocumentWindow::allButtons)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new MainComponent(), true);
    setResizable (true, true);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);

    const auto icon =
        juce::ImageFileFormat::loadFrom (BinaryData::kivrellogo_png, (size_t) BinaryData::kivrellogo_pngSize);

    if (icon.isValid())
    {
        setIcon (icon);

        // DocumentWindow keeps the icon for its own title bar; the native title
        // bar and the task bar get it from the peer.
        if (auto* peer = getPeer())
            peer->setIcon (icon);
    }
}

void FavoriteThumbnailGeneratorApplication::MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}
