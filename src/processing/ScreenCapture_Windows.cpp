/*
 * Copies screen pixels through GDI, so a capture shows whatever is visible in the rectangle,
 * including other windows on top. Both capture functions work out a physical rectangle for
 * copyScreenArea, which returns a null image if any step fails. The remaining function tells,
 * under Wine only, whether a child window is drawn with OpenGL.
 */
#if defined(_WIN32)

#include "ScreenCapture.h"
#include "WorkerPlatform.h"

#include <windows.h>

namespace
{
/** The screen's pixels in a rectangle of physical screen coordinates. */
juce::Image copyScreenArea (int left, int top, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};

    auto screenDC = GetDC (nullptr);

    if (screenDC == nullptr)
        return {};

    // Each step runs only if the one before succeeded, so a non-null oldBitmap means that all
    // three did, and a failure still reaches the clean-up below.
    auto memoryDC = CreateCompatibleDC (screenDC);
    // Made from the screen's DC because a new memory DC holds a monochrome bitmap, and one
    // compatible with that would lose the colours.
    auto bitmap = memoryDC != nullptr ? CreateCompatibleBitmap (screenDC, width, height) : nullptr;
    auto oldBitmap = bitmap != nullptr ? SelectObject (memoryDC, bitmap) : nullptr;

    // A screen that cannot be read gives no image rather than a black one.
    auto copied = oldBitmap != nullptr
                  && BitBlt (memoryDC, 0, 0, width, height, screenDC, left, top, SRCCOPY);

    // Rows of 32-bit pixels need no padding, so width * 4 is the exact row length. The casts come
    // first to keep the product from overflowing an int.
    juce::HeapBlock<juce::uint8> buffer ((size_t) width * (size_t) height * 4, true);

    if (copied)
    {
        BITMAPINFOHEADER header{};
        header.biSize = sizeof (BITMAPINFOHEADER);
        header.biWidth = width;
        header.biHeight = -height; // top-down rows
        header.biPlanes = 1;
        header.biBitCount = 32;
        header.biCompression = BI_RGB;

        // The bitmap must not be selected into a DC while GetDIBits reads it.
        SelectObject (memoryDC, oldBitmap);
        // Marks the old bitmap as already put back, so the clean-up does not select it again.
        oldBitmap = nullptr;
        // The return value is the number of rows read, so a partial read counts as a failure. The
        // header alone will do as a BITMAPINFO, since 32-bit BI_RGB has no colour table.
        copied = GetDIBits (memoryDC, bitmap, 0, (UINT) height, buffer.get(), reinterpret_cast<BITMAPINFO*> (&header),
                            DIB_RGB_COLORS)
                 == height;
    }

    // Still set only when BitBlt failed; the bitmap has to leave the DC before it can be deleted.
    if (oldBitmap != nullptr)
        SelectObject (memoryDC, oldBitmap);

    if (bitmap != nullptr)
        DeleteObject (bitmap);

    if (memoryDC != nullptr)
        DeleteDC (memoryDC);

    ReleaseDC (nullptr, screenDC);

    if (! copied)
        return {};

    // Not cleared, as the loop below writes every pixel.
    juce::Image result (juce::Image::RGB, width, height, false, juce::NativeImageType());

    {
        juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
        {
            const auto* source = buffer.get() + (size_t) y * (size_t) width * 4;
            auto* destination = pixels.getLinePointer (y);

            // Blue, green, red and an ignored byte per pixel, into opaque RGB.
            for (int x = 0; x < width; ++x, source += 4)
                reinterpret_cast<juce::PixelRGB*> (destination + x * pixels.pixelStride)
                    ->setARGB (255, source[2], source[1], source[0]);
        }
    }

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

    RECT windowRect{};

    if (! GetWindowRect (static_cast<HWND> (peer->getNativeHandle()), &windowRect))
        return {};

    // The right and bottom edges are exclusive, so left 100 and right 900 give a width of 800.
    return copyScreenArea ((int) windowRect.left, (int) windowRect.top, (int) (windowRect.right - windowRect.left),
                           (int) (windowRect.bottom - windowRect.top));
}

juce::Image captureScreenArea (juce::Rectangle<int> area)
{
    const auto physical = juce::Desktop::getInstance().getDisplays().logicalToPhysical (area);
    return copyScreenArea (physical.getX(), physical.getY(), physical.getWidth(), physical.getHeight());
}

bool screenCopyMissesPartOf (juce::DocumentWindow* window)
{
    if (window == nullptr || ! WorkerPlatform::runsUnderWine())
        return false;

    auto* peer = window->getPeer();

    if (peer == nullptr || peer->getNativeHandle() == nullptr)
        return false;

    // A window that OpenGL draws into has a pixel format set.
    bool drawnWithOpenGL = false;
    // The enumeration finishes before the call returns, so passing the address of a local is
    // sound. The callback has to be a plain function, hence no captures and the result going
    // through LPARAM.
    EnumChildWindows (
        static_cast<HWND> (peer->getNativeHandle()),
        [] (HWND child, LPARAM found) -> BOOL
        {
            auto* deviceContext = GetDC (child);

            if (deviceContext == nullptr)
                return TRUE;

            // Zero means that no format is set. The DC is released before either return.
            const auto hasPixelFormat = GetPixelFormat (deviceContext) > 0;
            ReleaseDC (child, deviceContext);

            if (! hasPixelFormat)
                return TRUE;

            *reinterpret_cast<bool*> (found) = true;
            return FALSE;
        },
        reinterpret_cast<LPARAM> (&drawnWithOpenGL));

    return drawnWithOpenGL;
}

#endif
