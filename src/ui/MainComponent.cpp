#include "MainComponent.h"

#include "host/HostDataFolder.h"
#include "processing/RunPace.h"

#include <BinaryData.h>

#include <algorithm>

namespace
{
/** Loads one favorites document of the scan, adds the log lines it gives to
    lines and its favorites that need thumbnails to list.
*/
void scanFavoritesDocument (FavoritesDocument& document, const juce::File& file, const juce::String& heading,
                            juce::StringArray& lines, std::vector<FavoriteEntry>& list)
{
    if (! file.exists())
    {
        lines.add (file.getFileName() + " not found");
        return;
    }

    // A folder in the document's place, an unreadable document, one in another
    // encoding and an unparsable one each say so, with the reason.
    if (const auto loaded = document.load (file); loaded.failed())
    {
        lines.add ("ERROR: " + loaded.getErrorMessage());
        return;
    }

    const auto entries = document.findPresetsNeedingThumbnails();

    lines.add ({});
    lines.add ("=== " + heading + ": Found " + juce::String ((int) entries.size()) + " presets needing thumbnails ===");
    lines.add ({});
    lines.ensureStorageAllocated (lines.size() + (int) entries.size());
    list.reserve (list.size() + entries.size());

    for (const auto& entry : entries)
    {
        const auto name = juce::File (entry.presetFile).getFileNameWithoutExtension();

        if (entry.imagePath.isEmpty())
            lines.add ("  - " + name + " (no thumbnail path set)");
        else
            lines.add ("  - " + name + " (thumbnail file missing: " + entry.imagePath + ")");

        list.push_back (entry);
    }
}
} // namespace

MainComponent::MainComponent()
{
    statusLabel.setName ("Status");
    presetCountLabel.setName ("Presets needing thumbnails");
    progressBar.setName ("Progress");
    logDisplay.setName ("Log");

    for (auto* control : std::initializer_list<juce::Component*>{
             &scanButton, &generateButton, &stopButton, &excludedPluginsButton, &showResultsButton, &statusLabel,
             &presetCountLabel, &progressBar, &logDisplay, &latestThumbnail })
        addAndMakeVisible (control);

    logoImage = juce::ImageFileFormat::loadFrom (BinaryData::kivrellogo_png, (size_t) BinaryData::kivrellogo_pngSize);

    scanButton.onClick = [this] { scanForPresets(); };
    generateButton.onClick = [this] { startThumbnailGeneration(); };
    stopButton.onClick = [this] { stopThumbnailGeneration(); };
    excludedPluginsButton.onClick = [this] { showExcludedPlugins(); };
    showResultsButton.onClick = [this] { showRunResults(); };

    generateButton.setEnabled (false);
    stopButton.setEnabled (false);
    showResultsButton.setEnabled (false);
    latestThumbnail.setImagePlacement (juce::RectanglePlacement::centred);

    statusLabel.setText ("Click 'Scan for Presets' to begin", juce::dontSendNotification);
    presetCountLabel.setText ("Presets needing thumbnails: 0", juce::dontSendNotification);
    statusLabel.setJustificationType (juce::Justification::centredLeft);
    presetCountLabel.setJustificationType (juce::Justification::centredLeft);

    logDisplay.setMultiLine (true, true);
    logDisplay.setReadOnly (true);
    logDisplay.setEscapeAndReturnKeysConsumed (false); // Escape reaches keyPressed below
    setWantsKeyboardFocus (true);
    logDisplay.setScrollbarsShown (true);
    logDisplay.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff000000));
    logDisplay.setColour (juce::TextEditor::textColourId, juce::Colour (0xffd3d3d3));

    connectProcessingQueue();

    setSize (1100, 600);
}

MainComponent::~MainComponent()
{
    processingQueue.stop();
    excludedPluginsWindow.reset(); // before the queue whose list it shows
}

void MainComponent::showExcludedPlugins()
{
    if (excludedPluginsWindow == nullptr)
        excludedPluginsWindow = std::make_unique<ExcludedPluginsWindow> (processingQueue.getExcludeList());

    excludedPluginsWindow->showOver (logDisplay.getScreenBounds());
}

void MainComponent::showRunResults()
{
    // A new window for each opening, so that it shows the last run; a closed
    // one is only hidden until then.
    runResultsWindow = std::make_unique<RunResultsWindow> (runResults);

    runResultsWindow->showOver (logDisplay.getScreenBounds());
}

void MainComponent::showProgress()
{
    // The time left follows once a favorite is done, from the run's own pace.
    const auto timeLeft = RunPace::describeTimeLeft ((juce::Time::getCurrentTime() - runStart).inSeconds(),
                                                     (int) runResults.size(), favoritesInRun);

    statusLabel.setText ("Processing: " + presetInProgress + " (" + juce::String (positionInRun) + "/"
                             + juce::String (favoritesInRun) + ")" + (timeLeft.isEmpty() ? "" : " - " + timeLeft),
                         juce::dontSendNotification);
}

void MainComponent::showResult (const ProcessingResult& result)
{
    runResults.push_back (result);

    if (result.success)
    {
        appendLog ("SUCCESS: " + result.presetName + " -> " + result.thumbnailPath);
        // What was written is what is shown.
        latestThumbnail.setImage (juce::ImageFileFormat::loadFrom (juce::File (result.thumbnailPath)));
    }
    else
    {
        appendLog ("FAILED: " + result.presetName + " - " + result.errorMessage);
    }

    // A failure may have excluded its plugin.
    if (excludedPluginsWindow != nullptr)
        excludedPluginsWindow->refreshIfShown();
}

void MainComponent::endRun()
{
    // What the run made comes off the list, so that Generate never makes a
    // favorite twice; what failed or was not reached stays.
    presetsNeedingThumbnails.erase (std::remove_if (presetsNeedingThumbnails.begin(), presetsNeedingThumbnails.end(),
                                                    [this] (const FavoriteEntry& entry)
                                                    {
                                                        const auto& document =
                                                            fxFavorites.owns (entry) ? fxFavorites : instFavorites;
                                                        return ! document.stillNeedsThumbnail (entry);
                                                    }),
                                    presetsNeedingThumbnails.end());

    scanButton.setEnabled (true);
    generateButton.setEnabled (! presetsNeedingThumbnails.empty());
    stopButton.setEnabled (false);
    showResultsButton.setEnabled (! runResults.empty());
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff222222));

    if (! logoImage.isValid())
        return;

    const auto bounds = getLogoBounds (getDisplayScale());
    g.drawImage (logoImage, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), 0, 0,
                 logoImage.getWidth(), logoImage.getHeight());
}

double MainComponent::getDisplayScale()
{
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->scale;

    return 1.0;
}

juce::Rectangle<int> MainComponent::getLogoBounds (double displayScale) const
{
    const auto width = (int) (logoImage.getWidth() / displayScale);
    const auto height = (int) (logoImage.getHeight() / displayScale);
    return { getWidth() - width - 10, 10, width, height };
}

void MainComponent::resized()
{
    auto area = getLocalBounds().reduced (10);

    auto row = area.removeFromTop (30);
    scanButton.setBounds (row.removeFromLeft (120));
    row.removeFromLeft (10);
    generateButton.setBounds (row.removeFromLeft (140));
    row.removeFromLeft (10);
    stopButton.setBounds (row.removeFromLeft (80));
    row.removeFromLeft (10);
    excludedPluginsButton.setBounds (row.removeFromLeft (140));
    row.removeFromLeft (10);
    showResultsButton.setBounds (row.removeFromLeft (120));

    // The latest thumbnail, small, between the status lines and the logo; it
    // gives way when the window is too narrow for it beside the buttons.
    const auto logo = getLogoBounds (getDisplayScale());
    const auto preview = juce::Rectangle<int> (logo.getX() - 10 - 200, 10, 200, 100);
    latestThumbnail.setBounds (preview.getX() >= showResultsButton.getRight() + 10 ? preview : juce::Rectangle<int>());

    area.removeFromTop (10);
    presetCountLabel.setBounds (area.removeFromTop (25));
    area.removeFromTop (10);
    statusLabel.setBounds (area.removeFromTop (25));
    area.removeFromTop (10);
    progressBar.setBounds (area.removeFromTop (25));
    area.removeFromTop (10);
    logDisplay.setBounds (area);
}

juce::String MainComponent::formatLogTime (juce::Time time)
{
    return juce::String (time.getHours()) + ":" + juce::String (time.getMinutes()).paddedLeft ('0', 2) + ":"
           + juce::String (time.getSeconds()).paddedLeft ('0', 2);
}

void MainComponent::appendLog (const juce::String& message)
{
    appendLogLines (juce::StringArray (message));
}

void MainComponent::appendLogLines (const juce::StringArray& messages)
{
    if (messages.isEmpty())
        return;

    // The text editor goes over its whole text on every insertion, so lines
    // that are written together go in with a single one.
    const auto stamp = "[" + formatLogTime (juce::Time::getCurrentTime()) + "] ";
    juce::StringArray lines;
    lines.ensureStorageAllocated (messages.size() + 1);

    for (const auto& message : messages)
        lines.add (stamp + message);

    lines.add ({});

    logDisplay.moveCaretToEnd();
    logDisplay.insertTextAtCaret (lines.joinIntoString ("\n"));
}

void MainComponent::scanForPresets()
{
    presetsNeedingThumbnails.clear();
    logDisplay.clear(); // also clears the undo history

    const auto hostDataFolder = HostDataFolder::get();

    juce::StringArray lines ("Scanning: " + hostDataFolder.getFullPathName());

    scanFavoritesDocument (fxFavorites, HostDataFolder::getFxFavoritesFile(), "FX Favorites", lines,
                           presetsNeedingThumbnails);
    scanFavoritesDocument (instFavorites, HostDataFolder::getInstrumentFavoritesFile(), "Instrument Favorites", lines,
                           presetsNeedingThumbnails);

    presetCountLabel.setText ("Presets needing thumbnails: " + juce::String ((int) presetsNeedingThumbnails.size()),
                              juce::dontSendNotification);

    if (presetsNeedingThumbnails.empty())
    {
        generateButton.setEnabled (false);
        lines.add ("No presets need thumbnails");
    }
    else
    {
        generateButton.setEnabled (true);
        lines.add ("Ready to generate thumbnails");
    }

    appendLogLines (lines);

    statusLabel.setText ("Scan complete", juce::dontSendNotification);
}

void MainComponent::connectProcessingQueue()
{
    // The queue calls these on the message thread. Progress, results and
    // completion act in a later turn of the message loop; log lines at once.
    processingQueue.onProgress = [this] (int current, int total, const juce::String& presetName)
    {
        juce::MessageManager::callAsync (
            [safeThis = juce::Component::SafePointer<MainComponent> (this), current, total, presetName]
            {
                if (safeThis == nullptr)
                    return;

                safeThis->progressBar.setProgress ((double) current / (double) total);
                safeThis->presetInProgress = presetName;
                safeThis->positionInRun = current;
                safeThis->favoritesInRun = total;
                safeThis->showProgress();
            });
    };

    processingQueue.onResult = [this] (const ProcessingResult& result)
    {
        juce::MessageManager::callAsync (
            [safeThis = juce::Component::SafePointer<MainComponent> (this), result]
            {
                if (safeThis == nullptr)
                    return;

                safeThis->showResult (result);
            });
    };

    processingQueue.onComplete = [this] (int succeeded, int failed)
    {
        // Documents that could not be saved make the status say so: the run's
        // thumbnails are then not recorded on disk.
        const auto unsaved = processingQueue.getUnsavedDocuments().joinIntoString (", ");

        juce::MessageManager::callAsync (
            [safeThis = juce::Component::SafePointer<MainComponent> (this), succeeded, failed, unsaved]
            {
                if (safeThis == nullptr)
                    return;

                const auto notSaved = unsaved.isEmpty() ? juce::String() : " - ERROR: Not saved: " + unsaved;

                safeThis->progressBar.setProgress (1.0);
                safeThis->statusLabel.setText ("Complete! Success: " + juce::String (succeeded)
                                                   + ", Failed: " + juce::String (failed) + notSaved,
                                               juce::dontSendNotification);
                safeThis->appendLog ("=== Processing Complete ===");
                safeThis->appendLog ("Successful: " + juce::String (succeeded));
                safeThis->appendLog ("Failed: " + juce::String (failed));

                if (unsaved.isNotEmpty())
                    safeThis->appendLog ("ERROR: Favorites not saved: " + unsaved);

                safeThis->endRun();

                // A completed run leaves only failures on the list; the next
                // scan tells what still needs a thumbnail.
                safeThis->generateButton.setEnabled (false);
            });
    };

    processingQueue.onLog = [this] (const juce::String& line) { appendLog (line); };

    // Asked on the message thread as each plugin's editor window is placed: it
    // goes where it leaves the buttons (Stop above all), the count, the status
    // line and the progress bar uncovered, where the screen has room.
    processingQueue.getAreasToKeepClear = [this]
    {
        juce::RectangleList<int> areas;

        for (auto* control : std::initializer_list<juce::Component*>{ &scanButton, &generateButton, &stopButton,
                                                                      &presetCountLabel, &statusLabel, &progressBar })
            if (control->isShowing())
                areas.add (control->getScreenBounds());

        return areas;
    };

    // Only now, with every line's way to the log connected, does the plugin
    // loader read its cache and exclude list and look for a crash marker: in
    // a later turn of the message loop, so that the window is shown first.
    // Temporary files that an interrupted save of a favorites document left
    // beside it go then too.
    juce::MessageManager::callAsync (
        [safeThis = juce::Component::SafePointer<MainComponent> (this)]
        {
            if (safeThis == nullptr)
                return;

            safeThis->processingQueue.runStartupSteps();

            for (const auto& document :
                 { HostDataFolder::getFxFavoritesFile(), HostDataFolder::getInstrumentFavoritesFile() })
                for (const auto& file : FavoritesDocument::removeInterruptedSaveFiles (document))
                    safeThis->appendLog ("Removed a temporary file left by an interrupted save: " + file.getFileName());
        });
}

void MainComponent::startThumbnailGeneration()
{
    if (presetsNeedingThumbnails.empty())
        return;

    progressBar.setProgress (0.0);
    runResults.clear();
    runStart = juce::Time::getCurrentTime();
    scanButton.setEnabled (false);
    generateButton.setEnabled (false);
    stopButton.setEnabled (true);
    showResultsButton.setEnabled (false);
    appendLog ("=== Starting thumbnail generation ===");

    processingQueue.start (presetsNeedingThumbnails, &fxFavorites, &instFavorites);
}

bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey || ! processingQueue.isRunning())
        return false;

    stopThumbnailGeneration();
    return true;
}

void MainComponent::stopThumbnailGeneration()
{
    processingQueue.stop();
    endRun();

    // Generate goes on with what is left.
    presetCountLabel.setText ("Presets needing thumbnails: " + juce::String ((int) presetsNeedingThumbnails.size()),
                              juce::dontSendNotification);
    statusLabel.setText ("Stopped", juce::dontSendNotification);
    appendLog ("Processing stopped by user");
}
