/*
 * Reads screen pixels from the X root window, so a capture shows whatever is visible there,
 * including other windows lying on top. Both capture functions work out a rectangle in root
 * coordinates, take the X lock and leave the copying to copyRootArea. A null image means that
 * nothing could be read, while parts beyond the root window's edges come back black.
 */
#if defined(__linux__) || defined(__FreeBSD__)

// The X headers and JUCE's X11 window system declarations come with the module
// header when asked for; the capture goes through JUCE's own display connection,
// so everything JUCE has drawn is ordered before the copy.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ScreenCapture.h"

namespace
{
/** Copies one row of a 32-bit little-endian XImage (blue, green, red, unused)
    into a row of JUCE RGB pixels.
*/
void copyBgrxRow (const juce::uint8* source, juce::uint8* destination, int width, int pixelStride)
{
    for (int x = 0; x < width; ++x)
    {
        auto* pixel = reinterpret_cast<juce::PixelRGB*> (destination + x * pixelStride);
        pixel->setARGB (255, source[2], source[1], source[0]);
        source += 4;
    }
}

// The masks come from the screen's visual, so this decides between copying bytes directly and the
// slower path through XGetPixel and channel. A 16-bit screen, for example, takes the slower path.
bool isBgrx (const XImage& image)
{
    return image.bits_per_pixel == 32 && image.byte_order == LSBFirst && image.red_mask == 0xff0000
           && image.green_mask == 0xff00 && image.blue_mask == 0xff;
}

// Shifts mask and pixel down together until the mask's lowest set bit is bit 0, then stretches the
// value to 0-255. With mask 0xf800 and pixel 0x8000 the mask becomes 31 and the value 16, giving
// 16 * 255 / 31 = 131.
juce::uint8 channel (unsigned long pixel, unsigned long mask)
{
    // A zero mask has no set bit, so the loop below would never end.
    if (mask == 0)
        return 0;

    int shift = 0;
    while ((mask & 1) == 0)
    {
        mask >>= 1;
        pixel >>= 1;
        ++shift;
    }

    return (juce::uint8) (((pixel & mask) * 255) / mask);
}
} // namespace

namespace
{
/** The root window's pixels in a rectangle of root coordinates; the caller
    holds the X lock.
*/
juce::Image copyRootArea (::Display* display, ::Window root, juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return {};

    XWindowAttributes rootAttributes{};
    XGetWindowAttributes (display, root, &rootAttributes);

    // XGetImage fails with a BadMatch error when the rectangle reaches outside the root window, so
    // only the part inside it is requested.
    const auto visibleArea = area.getIntersection ({ 0, 0, rootAttributes.width, rootAttributes.height });

    // Cleared to black and sized to the whole requested area, so the caller gets the size it asked
    // for even when part of it is off the screen.
    juce::Image result (juce::Image::RGB, area.getWidth(), area.getHeight(), true, juce::NativeImageType());

    if (visibleArea.isEmpty())
        return result;

    // Waits until the server has handled the requests sent so far; False keeps the queued events
    // for JUCE's message loop.
    XSync (display, False);
    auto* xImage =
        XGetImage (display, root, visibleArea.getX(), visibleArea.getY(), (unsigned int) visibleArea.getWidth(),
                   (unsigned int) visibleArea.getHeight(), AllPlanes, ZPixmap);

    if (xImage == nullptr)
        return {};

    {
        // For an area starting at x = -10 the visible part starts at 0, so its pixels go in from
        // column 10.
        const auto offset = visibleArea.getPosition() - area.getPosition();
        juce::Image::BitmapData pixels (result, offset.x, offset.y, visibleArea.getWidth(), visibleArea.getHeight(),
                                        juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < visibleArea.getHeight(); ++y)
        {
            auto* destination = pixels.getLinePointer (y);

            if (isBgrx (*xImage))
            {
                // Rows are found through bytes_per_line because the server may pad them.
                copyBgrxRow (reinterpret_cast<const juce::uint8*> (xImage->data + y * xImage->bytes_per_line),
                             destination, visibleArea.getWidth(), pixels.pixelStride);
                continue;
            }

            for (int x = 0; x < visibleArea.getWidth(); ++x)
            {
                const auto value = XGetPixel (xImage, x, y);
                reinterpret_cast<juce::PixelRGB*> (destination + x * pixels.pixelStride)
                    ->setARGB (255, channel (value, xImage->red_mask), channel (value, xImage->green_mask),
                               channel (value, xImage->blue_mask));
            }
        }
    }

    // Frees the pixel data along with the structure.
    XDestroyImage (xImage);
    return result;
}
} // namespace

juce::Image captureWindowImage (juce::DocumentWindow* window)
{
    if (window == nullptr)
        return {};

    auto* peer = window->getPeer();

    if (peer == nullptr || peer->getNativeHandle() == nullptr)
        return {};

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr)
        return {};

    // Held until the function returns, which meets copyRootArea's precondition.
    juce::XWindowSystemUtilities::ScopedXLock xLock;

    const auto handle = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    XWindowAttributes attributes{};

    if (XGetWindowAttributes (display, handle, &attributes) == 0)
        return {};

    int left = 0, top = 0;
    ::Window child = 0;
    // A window's origin lies inside its border, so the outer corner is at minus the border width.
    // With a border of 2, a 300 by 200 window is copied as 304 by 204.
    XTranslateCoordinates (display, handle, attributes.root, -attributes.border_width, -attributes.border_width, &left,
                           &top, &child);

    return copyRootArea (display, attributes.root,
                         { left, top, attributes.width + 2 * attributes.border_width,
                           attributes.height + 2 * attributes.border_width });
}

juce::Image captureScreenArea (juce::Rectangle<int> area)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr)
        return {};

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    return copyRootArea (display, DefaultRootWindow (display),
                         juce::Desktop::getInstance().getDisplays().logicalToPhysical (area));
}

bool screenCopyMissesPartOf (juce::DocumentWindow*)
{
    return false;
}

#endif
