// What a PNG or JPEG file says of itself: its kind, its size in pixels and, when it states one, its
// resolution. Only header fields are read: images/image_pixels.h reads the pixels, within limits.
#pragma once

#include <string>
#include <string_view>

namespace host {

struct ImageInfo {
    std::string mime;          // "image/png" or "image/jpeg"
    int width = 0, height = 0; // pixels
    double dpiX = 0, dpiY = 0; // 0: the file states none
};

// False when the bytes are neither a PNG nor a JPEG with a readable size.
bool image_info(std::string_view bytes, ImageInfo* info);

std::string base64_encode(std::string_view bytes);
// False for a character outside the alphabet (white space is skipped) or a bad length.
bool base64_decode(std::string_view text, std::string* bytes);

} // namespace host
