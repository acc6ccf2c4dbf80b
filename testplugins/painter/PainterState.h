#pragma once

// The saved state of the "Kivrel Test Painter" VST3 plugin: the colour of the
// band at the bottom of its editor. Plain C++, so that tests can make and read
// state bytes without linking the plugin.
//
// Layout, 8 bytes: the four characters "KTPB", then the colour as 32-bit ARGB,
// most significant byte first. Anything else is not a painter state and is
// ignored by the plugin.
//
// A host does not hand these bytes over as they are: PainterHostState.h makes
// and reads the form that a JUCE host's getStateInformation and
// setStateInformation use.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace painter_state
{
/** Pure magenta, the band colour of a new instance. */
constexpr std::uint32_t defaultBandColour = 0xffff00ffu;

constexpr std::array<std::uint8_t, 4> magic{ 'K', 'T', 'P', 'B' };
constexpr std::size_t stateSize = 8;

/** The state bytes that make the plugin paint its band in the given ARGB colour. */
inline std::vector<std::uint8_t> makeStateBytes (std::uint32_t argb)
{
    std::vector<std::uint8_t> bytes (magic.begin(), magic.end());

    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back ((std::uint8_t) ((argb >> shift) & 0xffu));

    return bytes;
}

/** Reads state bytes; false (and argb untouched) when they are not a painter state. */
inline bool readStateBytes (const void* data, std::size_t size, std::uint32_t& argb)
{
    if (data == nullptr || size != stateSize)
        return false;

    const auto* bytes = static_cast<const std::uint8_t*> (data);

    for (std::size_t i = 0; i < magic.size(); ++i)
        if (bytes[i] != magic[i])
            return false;

    argb = ((std::uint32_t) bytes[4] << 24) | ((std::uint32_t) bytes[5] << 16) | ((std::uint32_t) bytes[6] << 8)
           | (std::uint32_t) bytes[7];
    return true;
}
} // namespace painter_state
