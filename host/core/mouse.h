// What the pointer did, as the tools and the models that take the mouse (a calibration) are told.
#pragma once

#include <cstdint>

namespace host {

enum class MouseKind : uint8_t { Move, Down, Up };

} // namespace host
