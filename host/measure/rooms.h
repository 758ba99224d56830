// Rooms: what « Outil Pièce » draws. A room is a group named « Pièce 3 » (or as the user renamed it),
// marked with the note room="1", that holds one closed path of straight sides (its corners, in the
// order they were laid) and its label: a group marked room-label="1" with the name's glyph outlines
// at a point inside the room. The geometry here is pure; the document operations keep the label in
// step with the name and the corners.
#pragma once

#include "core/handles.h"
#include "document/document.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace host::rooms {

inline constexpr const char* kRoomNote = "room";
inline constexpr const char* kLabelNote = "room-label";
inline constexpr float kLabelSize = 9; // points

using Pt = std::array<double, 2>;

// [geometry] Corners in document points, the closing side from the last back to the first.
double perimeter(std::span<const Pt> corners);
// The area the sides enclose: for a simple room the shoelace formula's; where the sides cross, each
// loop counted whichever way it turns (the integral of |winding number|), as a crossed figure's two
// loops are added.
double area(std::span<const Pt> corners);
// Two sides that are not neighbours meet (or neighbours fold back onto each other).
bool self_crossing(std::span<const Pt> corners);
// Where the label goes: the area centroid when it lies inside the room, else the middle of the
// widest stretch inside the room on the horizontal line through it.
Pt label_point(std::span<const Pt> corners);
// The angle at b between the sides a→b and b→c is a right angle (to float precision).
bool right_angle(const Pt& a, const Pt& b, const Pt& c);

// Side `side` (0: first corner to the second; the last is the closing side) made `length` points
// long. The corners after it move along the side, so that every other side keeps its length and
// direction, and the side that closes the room (the closing side; for the closing side itself, the
// one before it) takes up the difference. nullopt with « Construction impossible ! » when that side
// would vanish, turn back, or lose a right angle at either end.
std::optional<std::vector<Pt>> with_side(std::span<const Pt> corners, size_t side, double length, std::string* why);

// [document]
bool is_room(const Document& doc, HandleId group);
// The room's closed path, 0 for another group.
HandleId room_path(const Document& doc, HandleId group);
std::vector<Pt> corners(const Document& doc, HandleId group);
// Every room of the document, in the order they were made.
std::vector<HandleId> all(const Document& doc);
// « Pièce N »: the lowest N that no room is named with.
std::string next_name(const Document& doc);
// A room on top of `group`, named, with its label; 0 when the document refused it.
HandleId make(Document& doc, HandleId group, std::span<const Pt> corners, const std::string& name);
// The room's name and label; kBadParameterErr for a name that is empty, not UTF-8 or over 200 bytes.
ASErr rename(Document& doc, HandleId room, std::string_view utf8);
// New corners for the room (as many as it has), its label moved with them.
ASErr set_corners(Document& doc, HandleId room, std::span<const Pt> corners);

} // namespace host::rooms
