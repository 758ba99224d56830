// Placed images read to their last pixel, within limits, with libpng and libjpeg: whether an image
// can be drawn, which an import asks before it places one and the PDF export before it decodes one.
#pragma once

#include "images/image_info.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// The PDF export paints a PNG from a surface of 4 bytes a pixel, which it holds until the page is
// written: 200 MB at this limit. A JPEG goes in as it is, but a viewer decodes it whole.
inline constexpr int64_t kMaxImagePixels = 50'000'000;
// The widest and highest image that cairo's image surfaces hold.
inline constexpr int kMaxImageSide = 32767;

// True when an image of that size is within both limits; else false with *why, a French sentence such
// as « Image trop grande : 32 767 × 32 767 pixels (limite : 50 millions) ».
bool image_within_limits(int width, int height, std::string* why);

// True when the image that `info` describes (image_info of the same bytes) can be drawn: within both
// limits, a PNG read to its end without error, or a JPEG of 8-bit grey, RGB or CMYK samples read to
// its end. Else false with *why, a French sentence (« Image PNG tronquée : … »).
bool check_image(std::string_view bytes, const ImageInfo& info, std::string* why);

} // namespace host
