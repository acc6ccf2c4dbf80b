#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The application object: a single instance that holds the main window. */
class FavoriteThumbnailGeneratorApplication final : public juce::JUCEApplication
{
public:
    FavoriteThumbnailGeneratorApplication() = default;
    ~FavoriteThumbnailGeneratorApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;

    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    void suspended() override {}
    void resumed() override {}
    void unhandledException (const std::exception*, const juce::String&, int) override {}
    void memoryWarningReceived() override {}

    /** The top-level window; its only content is the MainComponent. */
    class MainWindow final : public juce::DocumentWindow
    {
    public:
        explicit MainWindow (const juce::String& name);

        void closeButtonPressed() override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<juce::Timer> repaintFlusher;
};
