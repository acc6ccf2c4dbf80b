#include "MainComponent.h"

#include "plugins/PluginLoader.h"

#include <BinaryData.h>

namespace
{
/** Loads one favorites document of the scan, logs what it finds and adds its
    favorites that need thumbnails to the component's list.
*/
void scanFavoritesDocument (MainComponent& component, FavoritesDocument& document, const juce::File& file,
                            const juce::String& heading)
{
    if (! file.existsAsFile())
    {
        component.appendLog (file.getFileName() + " not found");
        return;
    }

    if (! document.load (file))
    {
        component.appendLog ("ERROR: Could not parse " + file.getFileName()
                             + (document.refusalReason.isEmpty() ? juce::String() : ": " + document.refusalReason));
        return;
    }

    const auto entries = document.findPresetsNeedingThumbnails();

    component.appendLog ({});
    component.appendLog ("=== " + heading + ": Found " + juce::String ((int) entries.size())
                         + " presets needing thumbnails ===");
    component.appendLog ({});

    for (const auto& entry : entries)
    {
        const auto name = juce::File (entry.presetFile).getFileNameWithoutExtension();

        if (entry.imagePath.isEmpty())
            component.appendLog ("  - " + name + " (no thumbnail path set)");
        else
            component.appendLog ("  - " + name + " (thumbnail file missing: " + entry.imagePath + ")");

        component.presetsNeedingThumbnails.push_back (entry);
    }
}
} // namespace

MainComponent::MainComponent()
{
    for (auto* control : std::initializer_list<juce::Component*>{
             &scanButton, &generateButton, &stopButton, &statusLabel, &presetCountLabel, &progressBar, &logDisplay })
        addAndMakeVisible (control);

    logoImage = juce::ImageFileFormat::loadFrom (BinaryData::kivrellogo_png, (size_t) BinaryData::kivrellogo_pngSize);

    scanButton.onClick = [this] { scanForPresets(); };
    generateButton.onClick = [this] { startThumbnailGeneration(); };
    stopButton.onClick = [this] { stopThumbnailGeneration(); };

    generateButton.setEnabled (false);
    stopButton.setEnabled (false);

    statusLabel.setText ("Click 'Scan for Presets' to begin", juce::dontSendNotification);
    presetCountLabel.setText ("Presets needing thumbnails: 0", juce::dontSendNotification);
    statusLabel.setJustificationType (juce::Justification::centredLeft);
    presetCountLabel.setJustificationType (juce::Justification::centredLeft);

    logDisplay.setMultiLine (true, true);
    logDisplay.setReadOnly (true);
    logDisplay.setScrollbarsShown (true);
    logDisplay.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff000000));
    logDisplay.setColour (juce::TextEditor::textColourId, juce::Colour (0xffd3d3d3));

    connectProcessingQueue();

    setSize (1100, 600);
}

MainComponent::~MainComponent()
{
    processingQueue.stop();
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff222222));

    if (! logoImage.isValid())
        return;

    auto scale = 1.0;

    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        scale = display->scale;

    const auto bounds = getLogoBounds (scale);
    g.drawImage (logoImage, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), 0, 0,
                 logoImage.getWidth(), logoImage.getHeight());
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
    logDisplay.moveCaretToEnd();
    logDisplay.insertTextAtCaret ("[" + formatLogTime (juce::Time::getCurrentTime()) + "] " + message + "\n");
}

void MainComponent::scanForPresets()
{
    presetsNeedingThumbnails.clear();
    logDisplay.clear(); // also clears the undo history

    const auto hostDataFolder = PluginLoader::getHostDataFolder();

    appendLog ("Scanning: " + hostDataFolder.getFullPathName());

    scanFavoritesDocument (*this, fxFavorites, hostDataFolder.getChildFile ("FXFavorites.xml"), "FX Favorites");
    scanFavoritesDocument (*this, instFavorites, hostDataFolder.getChildFile ("InstFavorites.xml"),
                           "Instrument Favorites");

    presetCountLabel.setText ("Presets needing thumbnails: " + juce::String ((int) presetsNeedingThumbnails.size()),
                              juce::dontSendNotification);

    if (presetsNeedingThumbnails.empty())
    {
        generateButton.setEnabled (false);
        appendLog ("No presets need thumbnails");
    }
    else
    {
        generateButton.setEnabled (true);
        appendLog ("Ready to generate thumbnails");
    }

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

                safeThis->progress = (double) current / (double) total;
                safeThis->statusLabel.setText ("Processing: " + presetName + " (" + juce::String (current) + "/"
                                                   + juce::String (total) + ")",
                                               juce::dontSendNotification);
            });
    };

    processingQueue.onResult = [this] (const ProcessingQueue::ProcessingResult& result)
    {
        juce::MessageManager::callAsync (
            [safeThis = juce::Component::SafePointer<MainComponent> (this), result]
            {
                if (safeThis == nullptr)
                    return;

                if (result.success)
                    safeThis->appendLog ("SUCCESS: " + result.presetName + " -> " + result.thumbnailPath);
                else
                    safeThis->appendLog ("FAILED: " + result.presetName + " - " + result.errorMessage);
            });
    };

    processingQueue.onComplete = [this] (int succeeded, int failed)
    {
        juce::MessageManager::callAsync (
            [safeThis = juce::Component::SafePointer<MainComponent> (this), succeeded, failed]
            {
                if (safeThis == nullptr)
                    return;

                safeThis->progress = 1.0;
                safeThis->statusLabel.setText ("Complete! Success: " + juce::String (succeeded)
                                                   + ", Failed: " + juce::String (failed),
                                               juce::dontSendNotification);
                safeThis->appendLog ("=== Processing Complete ===");
                safeThis->appendLog ("Successful: " + juce::String (succeeded));
                safeThis->appendLog ("Failed: " + juce::String (failed));
                safeThis->scanButton.setEnabled (true);
                safeThis->generateButton.setEnabled (false);
                safeThis->stopButton.setEnabled (false);
            });
    };

    processingQueue.onLog = [this] (const juce::String& line) { appendLog (line); };

    // Only now, with every line's way to the log connected, does the plugin
    // loader read its cache and exclude list and look for a crash marker.
    processingQueue.runStartupSteps();

    const auto hostDataFolder = PluginLoader::getHostDataFolder();

    for (const auto* name : { "FXFavorites.xml", "InstFavorites.xml" })
        for (const auto& file : FavoritesDocument::removeInterruptedSaveFiles (hostDataFolder.getChildFile (name)))
            appendLog ("Removed a temporary file left by an interrupted save: " + file.getFileName());
}

void MainComponent::startThumbnailGeneration()
{
    if (presetsNeedingThumbnails.empty())
        return;

    progress = 0.0;
    scanButton.setEnabled (false);
    generateButton.setEnabled (false);
    stopButton.setEnabled (true);
    appendLog ("=== Starting thumbnail generation ===");

    processingQueue.start (presetsNeedingThumbnails, &fxFavorites, &instFavorites);
}

void MainComponent::stopThumbnailGeneration()
{
    processingQueue.stop();

    scanButton.setEnabled (true);
    generateButton.setEnabled (! presetsNeedingThumbnails.empty());
    stopButton.setEnabled (false);
    statusLabel.setText ("Stopped", juce::dontSendNotification);
    appendLog ("Processing stopped by user");
}
