#pragma once

// The saved state of the "Kivrel Test Painter" VST3 plugin: the colour of the
// band at the bottom of its editor. Plain C++, so that tests can make and read
// states without linking the plugin (nor, for that matter, JUCE).
//
// Two forms:
//
// - Plugin bytes, what the plugin's own getStateInformation writes and its
//   setStateInformation reads: 8 bytes, the four characters "KTPB", then the
//   colour as 32-bit ARGB, most significant byte first; for an editor of
//   another size than the picture's, 4 more bytes: that size in percent of the
//   picture's, most significant byte first. Anything else is not a painter
//   state and is ignored by the plugin.
//
// - State bytes, what a JUCE host's instance of the plugin
//   (juce::VST3PluginFormat) gives from getStateInformation and takes in
//   setStateInformation, and so what a host keeps in a preset. JUCE wraps the
//   plugin bytes, in its own base-64 form (juce::MemoryBlock::toBase64Encoding),
//   as the text of the "IComponent" child of a "VST3PluginState" XML element,
//   written in the binary form of juce::AudioProcessor::copyXmlToBinary: the
//   little-endian number 0x21324356, the little-endian length of the XML text,
//   the text, and a zero byte.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace painter_state
{
/** Pure magenta, the band colour of a new instance. */
constexpr std::uint32_t defaultBandColour = 0xffff00ffu;

constexpr std::array<std::uint8_t, 4> magic{ 'K', 'T', 'P', 'B' };
constexpr std::size_t pluginBytesSize = 8;
constexpr std::size_t sizedPluginBytesSize = 12;

/** The plugin's own bytes for the given ARGB band colour and editor size (in
    percent of the picture's).
*/
inline std::vector<std::uint8_t> makePluginBytes (std::uint32_t argb, std::uint32_t editorPercent = 100)
{
    std::vector<std::uint8_t> bytes (magic.begin(), magic.end());

    const auto append = [&bytes] (std::uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back ((std::uint8_t) ((value >> shift) & 0xffu));
    };

    append (argb);

    if (editorPercent != 100)
        append (editorPercent);

    return bytes;
}

/** Reads the plugin's own bytes; false (and both values untouched) when they
    are not a painter state. Bytes without a size give 100 percent.
*/
inline bool readPluginBytes (const void* data, std::size_t size, std::uint32_t& argb,
                             std::uint32_t* editorPercent = nullptr)
{
    if (data == nullptr || (size != pluginBytesSize && size != sizedPluginBytesSize))
        return false;

    const auto* bytes = static_cast<const std::uint8_t*> (data);

    for (std::size_t i = 0; i < magic.size(); ++i)
        if (bytes[i] != magic[i])
            return false;

    const auto readAt = [bytes] (std::size_t start)
    {
        return ((std::uint32_t) bytes[start] << 24) | ((std::uint32_t) bytes[start + 1] << 16)
               | ((std::uint32_t) bytes[start + 2] << 8) | (std::uint32_t) bytes[start + 3];
    };

    argb = readAt (4);

    if (editorPercent != nullptr)
        *editorPercent = size == sizedPluginBytesSize ? readAt (8) : 100;

    return true;
}

namespace detail
{
constexpr const char* juceBase64Table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
constexpr std::uint32_t juceXmlMagic = 0x21324356u;

/** juce::MemoryBlock::toBase64Encoding: the byte count, '.', then 6-bit groups, least significant bits first. */
inline std::string toJuceBase64 (const std::vector<std::uint8_t>& bytes)
{
    auto text = std::to_string (bytes.size()) + ".";
    const auto numBits = bytes.size() * 8;

    for (std::size_t start = 0; start < numBits; start += 6)
    {
        unsigned int value = 0;

        for (std::size_t bit = 0; bit < 6 && start + bit < numBits; ++bit)
            value |= (unsigned int) ((bytes[(start + bit) >> 3] >> ((start + bit) & 7)) & 1u) << bit;

        text += juceBase64Table[value];
    }

    return text;
}

/** juce::MemoryBlock::fromBase64Encoding; false without the byte count. */
inline bool fromJuceBase64 (const std::string& text, std::vector<std::uint8_t>& bytes)
{
    const auto dot = text.find ('.');

    if (dot == std::string::npos || dot == 0 || dot > 9 || text.find_first_not_of ("0123456789") < dot)
        return false;

    bytes.assign (std::stoul (text.substr (0, dot)), 0);
    const std::string table (juceBase64Table);
    std::size_t position = 0;

    for (auto i = dot + 1; i < text.size(); ++i)
    {
        const auto value = table.find (text[i]);

        if (value == std::string::npos)
            continue;

        for (std::size_t bit = 0; bit < 6; ++bit, ++position)
            if ((position >> 3) < bytes.size() && ((value >> bit) & 1u) != 0)
                bytes[position >> 3] |= (std::uint8_t) (1u << (position & 7));
    }

    return true;
}

inline void appendLittleEndian (std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back ((std::uint8_t) ((value >> shift) & 0xffu));
}

inline std::uint32_t readLittleEndian (const std::uint8_t* bytes)
{
    return (std::uint32_t) bytes[0] | ((std::uint32_t) bytes[1] << 8) | ((std::uint32_t) bytes[2] << 16)
           | ((std::uint32_t) bytes[3] << 24);
}
} // namespace detail

/** Wraps plugin bytes, whatever they are, the way a JUCE host hands them to the plugin. */
inline std::vector<std::uint8_t> wrapAsStateBytes (const std::vector<std::uint8_t>& pluginBytes)
{
    const auto xml =
        "<VST3PluginState><IComponent>" + detail::toJuceBase64 (pluginBytes) + "</IComponent></VST3PluginState>";

    std::vector<std::uint8_t> bytes;
    detail::appendLittleEndian (bytes, detail::juceXmlMagic);
    detail::appendLittleEndian (bytes, (std::uint32_t) xml.size());
    bytes.insert (bytes.end(), xml.begin(), xml.end());
    bytes.push_back (0);
    return bytes;
}

/** The state bytes, as a JUCE host holds them, that make the plugin paint its
    band in the given ARGB colour, in an editor of the given size (in percent
    of the picture's).
*/
inline std::vector<std::uint8_t> makeStateBytes (std::uint32_t argb, std::uint32_t editorPercent = 100)
{
    return wrapAsStateBytes (makePluginBytes (argb, editorPercent));
}

/** The band colour in state bytes as a JUCE host holds them; false (and argb
    untouched) when they hold none. JUCE's plugin wrapper appends data of its
    own after the plugin bytes; only the plugin bytes at the front count.
*/
inline bool readStateBytes (const void* data, std::size_t size, std::uint32_t& argb)
{
    const auto* bytes = static_cast<const std::uint8_t*> (data);

    if (bytes == nullptr || size <= 8 || detail::readLittleEndian (bytes) != detail::juceXmlMagic)
        return false;

    const auto textLength = std::min<std::size_t> (detail::readLittleEndian (bytes + 4), size - 8);
    const std::string xml (reinterpret_cast<const char*> (bytes + 8), textLength);
    const std::string open ("<IComponent>"), close ("</IComponent>");
    const auto begin = xml.find (open);
    const auto end = xml.find (close);

    if (begin == std::string::npos || end == std::string::npos || end < begin)
        return false;

    std::vector<std::uint8_t> pluginBytes;

    return detail::fromJuceBase64 (xml.substr (begin + open.size(), end - begin - open.size()), pluginBytes)
           && pluginBytes.size() >= pluginBytesSize && readPluginBytes (pluginBytes.data(), pluginBytesSize, argb);
}
} // namespace painter_state
