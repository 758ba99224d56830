// Small images for tests: a real PNG of one colour (stored, uncompressed deflate blocks), with a
// resolution chunk when asked, and a JPEG header with a frame size (enough to be placed).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace testimg {

inline uint32_t crc32(const std::string& s) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : s) {
        c ^= b;
        // The mask is all ones when the low bit is set and zero otherwise, so the polynomial is
        // applied without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

inline void be32(std::string& s, uint32_t v) {
    for (int k = 24; k >= 0; k -= 8) s += static_cast<char>((v >> k) & 0xFF);
}

inline void chunk(std::string& png, const char* type, const std::string& data) {
    be32(png, static_cast<uint32_t>(data.size()));
    // The checksum covers the type and the data but not the length before them.
    std::string body = std::string(type) + data;
    png += body;
    be32(png, crc32(body));
}

inline std::string png(int w, int h, std::array<uint8_t, 3> rgb, double dpi = 0) {
    std::string out("\x89PNG\r\n\x1a\n", 8), ihdr;
    be32(ihdr, static_cast<uint32_t>(w));
    be32(ihdr, static_cast<uint32_t>(h));
    // The explicit length matters: the literal holds zero bytes, at which a plain C string would
    // end.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    chunk(out, "IHDR", ihdr);
    if (dpi > 0) {
        std::string phys;
        // Dots per inch to dots per metre, rounded: 150 / 0.0254 is 5905.51 and gives 5906.
        uint32_t ppm = static_cast<uint32_t>(dpi / 0.0254 + 0.5);
        be32(phys, ppm);
        be32(phys, ppm);
        phys += '\x01';
        chunk(out, "pHYs", phys);
    }
    std::string raw;
    for (int y = 0; y < h; ++y) {
        // Each row starts with its filter byte; 0 means the pixels are stored unfiltered.
        raw += '\0';
        for (int x = 0; x < w; ++x) raw.append(reinterpret_cast<const char*>(rgb.data()), 3);
    }
    std::string z("\x78\x01", 2);
    // Adler-32 of the uncompressed bytes, which ends a zlib stream.
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block holds at most 65535 bytes, and only the last carries the final flag. Its
    // length follows, low byte first, then the complement of that length.
    for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        size_t n = std::min<size_t>(65535, raw.size() - at);
        z += static_cast<char>(at + n >= raw.size() ? 1 : 0);
        z += static_cast<char>(n & 0xFF);
        z += static_cast<char>(n >> 8);
        z += static_cast<char>(~n & 0xFF);
        z += static_cast<char>((~n >> 8) & 0xFF);
        z.append(raw, at, n);
        if (raw.empty()) break;
    }
    be32(z, (b << 16) | a);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", "");
    return out;
}

// SOI, JFIF at 150 dpi, a baseline frame header, EOI: placeable, not decodable.
inline std::string jpeg_header(int w, int h) {
    std::string j("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x01\x00\x96\x00\x96\x00\x00", 20);
    j += std::string("\xFF\xC0\x00\x11\x08", 5);
    // A JPEG frame header gives the height before the width, high byte first.
    j += static_cast<char>(h >> 8);
    j += static_cast<char>(h & 0xFF);
    j += static_cast<char>(w >> 8);
    j += static_cast<char>(w & 0xFF);
    j += std::string("\x03\x01\x11\x00\x02\x11\x01\x03\x11\x01\xFF\xD9", 12);
    return j;
}

} // namespace testimg
