// PNG and JPEG headers (IHDR and pHYs; SOFn and the JFIF density) and base64 for data: URLs. A
// decoder library would read these too, but only after taking the whole image in; a few header
// fields are all the document needs to place an image.
#include "images/image_info.h"

#include <cstdint>

namespace host {
namespace {

// Big-endian read. Each byte passes through uint8_t first because a plain char of 0x80 or above
// may be negative and would smear ones over the higher bits. No bounds check: callers must ensure
// at + 4 <= b.size().
uint32_t be32(std::string_view b, size_t at) {
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
           (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}
uint32_t be16(std::string_view b, size_t at) { return (uint32_t(uint8_t(b[at])) << 8) | uint32_t(uint8_t(b[at + 1])); }

bool png(std::string_view b, ImageInfo* info) {
    static constexpr std::string_view kSig("\x89PNG\r\n\x1a\n", 8);
    // 33 bytes are the signature (8) plus a whole IHDR chunk: length 4, type 4, data 13, CRC 4.
    // This makes the fixed-offset reads of width and height below stay in range.
    if (b.size() < 33 || b.substr(0, 8) != kSig || b.substr(12, 4) != "IHDR") return false;
    uint32_t w = be32(b, 16), h = be32(b, 20);
    if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return false; // the format's own bound
    *info = ImageInfo{"image/png", int(w), int(h), 0, 0};
    // pHYs comes before the image data; its unit 1 is the metre.
    for (size_t at = 8; at + 12 <= b.size();) {
        uint32_t len = be32(b, at);
        std::string_view type = b.substr(at + 4, 4);
        if (type == "IDAT" || type == "IEND") break;
        // Chunk data starts at at + 8: x density, y density, then the unit byte at at + 16. Pixels
        // per metre times 0.0254 gives dots per inch, so 2835 becomes about 72. Otherwise both
        // densities stay 0.
        if (type == "pHYs" && len == 9 && at + 17 <= b.size() && b[at + 16] == 1) {
            info->dpiX = be32(b, at + 8) * 0.0254;
            info->dpiY = be32(b, at + 12) * 0.0254;
            break;
        }
        if (len > b.size()) break;
        // The 12 bytes are the length, type and CRC fields, which len does not count.
        at += 12 + size_t(len);
    }
    return true;
}

bool jpeg(std::string_view b, ImageInfo* info) {
    if (b.size() < 4 || uint8_t(b[0]) != 0xFF || uint8_t(b[1]) != 0xD8) return false;
    // Held locally until a frame header supplies the size, so *info is untouched when the function
    // returns false.
    double dpiX = 0, dpiY = 0;
    for (size_t at = 2; at + 4 <= b.size();) {
        if (uint8_t(b[at]) != 0xFF) return false;
        uint8_t marker = uint8_t(b[at + 1]);
        if (marker == 0xFF) {
            ++at;
            continue;
        } // fill byte
        // These markers stand alone with no length field; reading one would take the next marker's
        // bytes for a length.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        uint32_t len = be16(b, at + 2);
        // The length counts its own two bytes, so a value below 2 would make len - 2 wrap around.
        if (len < 2 || at + 2 + len > b.size()) return false;
        std::string_view seg = b.substr(at + 4, len - 2);
        if (marker == 0xE0 && seg.size() >= 12 && seg.substr(0, 5) == std::string_view("JFIF\0", 5)) {
            uint8_t unit = uint8_t(seg[7]);
            double x = be16(seg, 8), y = be16(seg, 10);
            // Unit 1 is dots per inch, unit 2 dots per centimetre: 118 becomes 299.72. With any
            // other unit the numbers give no absolute density, so both stay 0.
            if (unit == 1) dpiX = x, dpiY = y;
            else if (unit == 2) dpiX = x * 2.54, dpiY = y * 2.54;
        }
        // Start of frame: every SOFn but DHT (C4), JPG (C8) and DAC (CC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (seg.size() < 5) return false;
            // Byte 0 is the sample precision; height comes before width.
            uint32_t h = be16(seg, 1), w = be16(seg, 3);
            if (w == 0 || h == 0) return false;
            *info = ImageInfo{"image/jpeg", int(w), int(h), dpiX, dpiY};
            return true;
        }
        if (marker == 0xDA) return false; // scan data before any frame header
        at += 2 + len;
    }
    return false;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

bool image_info(std::string_view bytes, ImageInfo* info) { return png(bytes, info) || jpeg(bytes, info); }

std::string base64_encode(std::string_view in) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= in.size(); i += 3) {
        // Three bytes form 24 bits, cut into four 6-bit indexes from the top: "Man" is 0x4D616E,
        // giving 19, 22, 5, 46, or "TWFu".
        uint32_t v = (uint32_t(uint8_t(in[i])) << 16) | (uint32_t(uint8_t(in[i + 1])) << 8) | uint8_t(in[i + 2]);
        for (int k = 18; k >= 0; k -= 6) out += kAlphabet[(v >> k) & 63];
    }
    if (size_t rest = in.size() - i) {
        // One or two bytes left over are padded with zero bits: "M" gives "TQ==".
        uint32_t v = uint32_t(uint8_t(in[i])) << 16;
        if (rest == 2) v |= uint32_t(uint8_t(in[i + 1])) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Accepts the standard and URL-safe alphabets and skips whitespace. On false, *out may already
// hold the bytes decoded so far.
bool base64_decode(std::string_view text, std::string* out) {
    out->clear();
    uint32_t acc = 0;
    int bits = 0, pad = 0;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        if (c == '=') {
            ++pad;
            continue;
        }
        if (pad) return false;
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+' || c == '-') v = 62;
        else if (c == '/' || c == '_') v = 63;
        else return false;
        // Old bits shifted off the top do no harm: at most 12 pending bits matter.
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out->push_back(char((acc >> bits) & 0xFF));
        }
    }
    // Six bits left mean a lone final character, too few for a byte. Missing padding is accepted:
    // "TQ" leaves 4 bits and decodes to "M".
    return pad <= 2 && bits < 6;
}

} // namespace host
