/*
 * Reads and writes little-endian integers, UTF-16 text and single-byte text at a byte offset
 * inside a caller's buffer, so the stored bytes are the same on any host. None of these functions
 * checks bounds: off plus the field's width must lie inside the buffer.
 */
#pragma once
// Little-endian field access inside stored record images.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bytes {

inline void put8(std::uint8_t* p, std::size_t off, std::uint8_t v) { p[off] = v; }

inline void put16(std::uint8_t* p, std::size_t off, std::uint16_t v)
{
    p[off] = static_cast<std::uint8_t>(v);
    p[off + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void put32(std::uint8_t* p, std::size_t off, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::uint8_t get8(const std::uint8_t* p, std::size_t off) { return p[off]; }

inline std::uint16_t get16(const std::uint8_t* p, std::size_t off)
{
    // Both bytes are promoted to int before the shift, so a low byte 0x01 and a high byte 0xAB
    // give 0xAB01.
    return static_cast<std::uint16_t>(p[off] | (p[off + 1] << 8));
}

inline std::uint32_t get32(const std::uint8_t* p, std::size_t off)
{
    return std::uint32_t(p[off]) | (std::uint32_t(p[off + 1]) << 8) | (std::uint32_t(p[off + 2]) << 16)
        | (std::uint32_t(p[off + 3]) << 24);
}

// Wide text fields: UTF-16 units, little-endian.
// On a little-endian host the units are the stored bytes: one copy.
inline void putWide(std::uint8_t* p, std::size_t off, const char16_t* text, std::size_t units)
{
    if constexpr (std::endian::native == std::endian::little) {
        // memcpy is skipped for zero units, so a null text pointer with units 0 never reaches it.
        if (units)
            std::memcpy(p + off, text, 2 * units);
    } else {
        // A big-endian host stores each unit low byte first, so u'A' (0x0041) becomes the bytes
        // 0x41, 0x00.
        for (std::size_t i = 0; i < units; ++i)
            put16(p, off + 2 * i, static_cast<std::uint16_t>(text[i]));
    }
}

inline void getWide(const std::uint8_t* p, std::size_t off, char16_t* text, std::size_t units)
{
    if constexpr (std::endian::native == std::endian::little) {
        if (units)
            std::memcpy(text, p + off, 2 * units);
    } else {
        for (std::size_t i = 0; i < units; ++i)
            text[i] = static_cast<char16_t>(get16(p, off + 2 * i));
    }
}

inline void putChars(std::uint8_t* p, std::size_t off, const char* text, std::size_t n)
{
    // One byte per char, with no conversion and no terminator: exactly n bytes are copied.
    for (std::size_t i = 0; i < n; ++i)
        p[off + i] = static_cast<std::uint8_t>(text[i]);
}

inline void getChars(const std::uint8_t* p, std::size_t off, char* text, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        text[i] = static_cast<char>(p[off + i]);
}

} // namespace bytes
