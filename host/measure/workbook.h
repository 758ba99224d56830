// The measures as a spreadsheet (XLSX): one row per room, figure or closed path, grouped by
// category, each group closed by a subtotal row and the sheet by a total row, both formulas.
#pragma once

#include "measure/measures.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host {

// One line of the measures, real-world: lengths in points, areas in square points.
struct MeasureLine {
    std::string kind;     // UTF-8: « Figure », « Pièce », « Tracé »
    std::string name;     // UTF-8, as the palette shows it
    std::string category; // UTF-8, "" for none
    std::string layer;    // UTF-8
    double area = 0;
    double net = 0; // the area less its cut-outs (the area for all but rooms)
    double perimeter = 0;
    std::optional<double> wall; // a room's wall area, once its height is known
    std::vector<double> sides;  // every side; the sheet writes them for up to kSideColumns
};

// A category's line in the palette and the sheet: how many lines, their net area and wall area.
struct CategoryTotal {
    std::string category; // "" for the lines of none
    size_t count = 0;
    double net = 0, wall = 0;
};
// Totals by category (the key; "" for none), kept as lines come and go.
using CategoryTotals = std::map<std::string, CategoryTotal>;
void add_line(CategoryTotals& totals, const std::string& category, double net, double wall, int sign = 1);
// The totals of lines by category, in the categories' order, those of none last.
std::vector<CategoryTotal> category_totals(const std::vector<MeasureLine>& lines);
std::vector<CategoryTotal> ordered(const CategoryTotals& totals);
// The text of a category in the palette and the sheet (« Sans catégorie » for none).
std::string category_title(const std::string& category);

constexpr size_t kSideColumns = 8;

// The workbook's bytes; an empty string with *error (French) when it cannot be written. Numbers are
// numbers in the unit (areas in its square), formatted with the palette's decimals; a name that a
// spreadsheet would take for a formula keeps the CSV's leading apostrophe.
std::string measures_xlsx(const std::vector<MeasureLine>& lines, LengthUnit unit, std::string* error);

// The guard of the CSV: a text beginning as a formula does gets a leading apostrophe.
std::string formula_guard(std::string_view text);

} // namespace host
