#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

/** A free file name for a new thumbnail of the named preset in the host data
    folder's thumbnail folder (which is not created here):
    the name with \ / : * ? " < > | replaced by "_", then ".jpg"; when that file
    exists or isTaken says so (a favorite names it already, or it was given to
    another favorite), the first of name_1.jpg, name_2.jpg ... that is free.
*/
juce::File makeThumbnailFile (const juce::String& presetName,
                              const std::function<bool (const juce::File&)>& isTaken = {});

/** Writes the image as a JPEG of quality 0.85, creating missing folders above the
    target. An existing file is replaced, never appended to.

    The JPEG is encoded in memory first, so a failing disk never reaches the
    encoder. It is written to a hidden file beside the target (getPartialThumbnailFile) and
    renamed into place only when every byte reached the disk (written, flushed
    and the file's size checked), so the target is at all times either as it
    was or the whole new image; otherwise the temporary file is removed and the
    result carries the system's reason.
*/
/** The hidden file beside a thumbnail's target that writeThumbnailFile writes
    before renaming it into place; a process ended during the write may leave it.
*/
juce::File getPartialThumbnailFile (const juce::File& target);

juce::Result writeThumbnailFile (const juce::Image& thumbnail, const juce::File& target);
