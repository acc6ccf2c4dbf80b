#include "ThumbnailFile.h"

#include "plugins/PluginLoader.h"

namespace
{
juce::String makeSafeFileName (const juce::String& name)
{
    return name.replaceCharacters ("\\/:*?\"<>|", "_________");
}
} // namespace

juce::File getThumbnailFolder()
{
    return PluginLoader::getHostDataFolder().getChildFile ("Images").getChildFile ("Favorites");
}

juce::File makeThumbnailFile (const juce::String& presetName)
{
    const auto folder = getThumbnailFolder();
    auto candidate = folder.getChildFile (makeSafeFileName (presetName) + ".jpg");

    for (int n = 1; candidate.existsAsFile(); ++n)
        candidate = folder.getChildFile (makeSafeFileName (presetName + "_" + juce::String (n)) + ".jpg");

    return candidate;
}

bool writeThumbnailFile (const juce::Image& thumbnail, const juce::File& target)
{
    if (thumbnail.isNull())
        return false;

    target.getParentDirectory().createDirectory();

    juce::FileOutputStream stream (target, 16384);

    if (! stream.openedOk())
        return false;

    // FileOutputStream appends to an existing file; start it afresh instead.
    stream.setPosition (0);
    stream.truncate();

    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.85f);
    return jpeg.writeImageToStream (thumbnail, stream);
}
