// How numeric items show their values and read what the user types: points across the interface,
// the item's unit on screen, French decimal comma.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace host {

// Writes the text of value (points) for an item of those units and precision into buf (terminated)
// and returns its length: "1,76 cm" for 50 pt in centimetres with 2 decimals, "12" for a plain
// number with 0. No allocation.
size_t format_item_number(char* buf, size_t size, double points, int32_t units, int32_t precision);

// The value in points of a text typed into an item of those units, or nullopt when the text is not
// a number. Accepts a decimal comma or point and an optional unit ("3,5", "3.5", "3,5 cm", "35 mm",
// "1 in", "10 pt"): a unit or point item converts it to points; a plain item refuses a unit.
std::optional<double> parse_item_number(std::string_view text, int32_t units);

} // namespace host
