#include "ThumbnailFile.h"

#include "host/HostDataFolder.h"

namespace
{
juce::String makeSafeFileName (const juce::String& name)
{
    return name.replaceCharacters ("\\/:*?\"<>|", "_________");
}
} // namespace

juce::File makeThumbnailFile (const juce::String& presetName, const std::function<bool (const juce::File&)>& isTaken)
{
    const auto folder = HostDataFolder::getThumbnailFolder();
    auto candidate = folder.getChildFile (makeSafeFileName (presetName) + ".jpg");

    for (int n = 1; candidate.existsAsFile() || (isTaken && isTaken (candidate)); ++n)
        candidate = folder.getChildFile (makeSafeFileName (presetName + "_" + juce::String (n)) + ".jpg");

    return candidate;
}

juce::File getPartialThumbnailFile (const juce::File& target)
{
    return target.getSiblingFile ("." + target.getFileName() + ".partial");
}

juce::Result writeThumbnailFile (const juce::Image& thumbnail, const juce::File& target)
{
    if (thumbnail.isNull())
        return juce::Result::fail ("No image to write");

    // Encoded in memory: the encoder has no way back from a failed write of its
    // output (its error handler may not return), so it never meets the disk.
    juce::MemoryOutputStream encoded;
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.85f);

    if (! jpeg.writeImageToStream (thumbnail, encoded) || encoded.getDataSize() == 0)
        return juce::Result::fail ("The image could not be encoded as JPEG");

    if (const auto folderCreated = target.getParentDirectory().createDirectory(); folderCreated.failed())
        return folderCreated;

    // Opened only to have the system's own words for a folder in the way.
    if (target.isDirectory())
        return juce::Result::fail (juce::FileOutputStream (target, 0).getStatus().getErrorMessage().trim());

    // Written beside the target and renamed into place once whole, so that a
    // crash or kill during the write never leaves part of an image under a name
    // that a favorite may already hold (a scan would take it for a thumbnail).
    const auto partial = getPartialThumbnailFile (target);

    // The partial file goes when this returns, whatever the outcome.
    const struct PartialFileRemover
    {
        const juce::File& file;
        ~PartialFileRemover()
        {
            file.deleteFile();
        }
    } remover{ partial };

    const auto written = [&]
    {
        // Unbuffered, so every failure of the system's write shows at once.
        juce::FileOutputStream stream (partial, 0);

        if (! stream.openedOk())
            return stream.getStatus();

        // A partial file that an ended write left (the tool killed while it
        // wrote) is started afresh: the stream opens an existing file at its end.
        if (stream.setPosition (0); stream.truncate().failed())
            return stream.getStatus();

        const auto* bytes = static_cast<const char*> (encoded.getData());
        const auto size = (juce::int64) encoded.getDataSize();

        // A write that runs out of room may store part of the bytes without an
        // error; the next write of the rest then gives the system's reason.
        while (stream.getPosition() < size)
        {
            const auto before = stream.getPosition();

            if (! stream.write (bytes + before, (size_t) (size - before)) && stream.getPosition() == before)
                break;
        }

        stream.flush();

        if (stream.getStatus().failed())
            return stream.getStatus();

        if (stream.getPosition() != size)
            return juce::Result::fail ("Only " + juce::String (stream.getPosition()) + " of " + juce::String (size)
                                       + " bytes were written");

        return juce::Result::ok();
    }();

    // The system's reason, without the line break that Windows ends it with.
    if (written.failed())
        return juce::Result::fail (written.getErrorMessage().trim());

    if (partial.getSize() != (juce::int64) encoded.getDataSize())
        return juce::Result::fail ("The file on disk does not hold the whole image");

    if (! partial.replaceFileIn (target))
        return juce::Result::fail ("The image could not be moved into place");

    if (target.getSize() == (juce::int64) encoded.getDataSize())
        return juce::Result::ok();

    target.deleteFile();
    return juce::Result::fail ("The file on disk does not hold the whole image");
}
