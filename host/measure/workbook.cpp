// The measures' spreadsheet through libxlsxwriter, which writes only to a file: the workbook is
// made in a private temporary folder, read back and the folder removed.
#include "measure/workbook.h"

#include "core/units.h"

#include <xlsxwriter.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

namespace host {

namespace fs = std::filesystem;

namespace {

// Both tables are indexed by the numeric value of LengthUnit, so their entries must stay in the
// order of its enumerators, numbered from 0 to 2.
constexpr int kLengthDecimals[] = {1, 2, 3};
constexpr int kAreaDecimals[] = {0, 2, 4};

// No decimals is a case of its own so that the code does not end in a bare point: 0 gives "0", 2
// gives "0.00".
std::string number_format(int decimals) { return decimals == 0 ? "0" : "0." + std::string(decimals, '0'); }

// One letter only, so the column must lie in 0..25: kArea is 5 and gives F, kWall is 8 and gives
// I.
std::string column_name(int col) { return std::string(1, static_cast<char>('A' + col)); }

// The columns, in order: the texts, then the numbers.
enum Column : int { kNumber, kKind, kName, kCategory, kLayer, kArea, kNet, kPerimeter, kWall, kSideCount, kFirstSide };

// Removes the folder on whichever return leaves measures_xlsx. The path stays empty until the
// folder exists, and the error_code form of remove_all reports a failure without throwing from the
// destructor.
struct TempDir {
    fs::path path;
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

} // namespace

// Only the first character is looked at: "-3" becomes "'-3", while "a=b" comes back as it was.
std::string formula_guard(std::string_view text) {
    std::string t(text);
    if (!t.empty() && (t[0] == '=' || t[0] == '+' || t[0] == '-' || t[0] == '@' || t[0] == '\t' || t[0] == '\r'))
        t.insert(t.begin(), '\'');
    return t;
}

std::string category_title(const std::string& category) { return category.empty() ? "Sans catégorie" : category; }

// A removal (sign -1) must repeat the category and amounts of an earlier addition: count is
// unsigned and cannot go below 0. The sums are scaled by sign but count moves by one, so sign is
// meant to be 1 or -1.
void add_line(CategoryTotals& totals, const std::string& category, double net, double wall, int sign) {
    CategoryTotal& t = totals[category];
    t.category = category;
    if (sign > 0) {
        ++t.count;
    } else if (--t.count == 0) {
        totals.erase(category); // and with it what the sums kept of rounding
        return;
    }
    t.net += sign * net;
    t.wall += sign * wall;
}

// The map sorts its keys by their bytes, so « Étage » comes after « Zone » and the empty key would
// come first; it is skipped in the loop and appended last.
std::vector<CategoryTotal> ordered(const CategoryTotals& totals) {
    std::vector<CategoryTotal> out;
    for (const auto& [category, t] : totals)
        if (!category.empty()) out.push_back(t);
    if (auto it = totals.find(""); it != totals.end()) out.push_back(it->second);
    return out;
}

// Goes through add_line, so a total computed in one go follows the same rules as one kept line by
// line. A line without a wall area adds 0 to the wall sum.
std::vector<CategoryTotal> category_totals(const std::vector<MeasureLine>& lines) {
    CategoryTotals totals;
    for (const MeasureLine& l : lines) add_line(totals, l.category, l.net, l.wall.value_or(0));
    return ordered(totals);
}

// An empty result means failure, and *error is then written without a null test, so the caller
// must pass a valid pointer.
std::string measures_xlsx(const std::vector<MeasureLine>& lines, LengthUnit unit, std::string* error) {
    TempDir dir;
    {
        // mkdtemp replaces the six X in place, hence a modifiable string that holds the real
        // folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "tetrax-xlsx-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            *error = "pas de dossier temporaire pour le classeur";
            return {};
        }
        dir.path = pattern;
    }
    const std::string file = (dir.path / "mesures.xlsx").string();
    lxw_workbook* wb = workbook_new(file.c_str());
    if (!wb) {
        *error = "le classeur ne peut pas être créé";
        return {};
    }
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Mesures");
    const int u = static_cast<int>(unit);
    const std::string lengthCode = number_format(kLengthDecimals[u]), areaCode = number_format(kAreaDecimals[u]);
    // The formats belong to the workbook, which frees them when it closes. A cell takes a single
    // format, so a bold area needs one that carries both properties.
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* length = workbook_add_format(wb);
    format_set_num_format(length, lengthCode.c_str());
    lxw_format* area = workbook_add_format(wb);
    format_set_num_format(area, areaCode.c_str());
    lxw_format* areaBold = workbook_add_format(wb);
    format_set_num_format(areaBold, areaCode.c_str());
    format_set_bold(areaBold);
    lxw_format* count = workbook_add_format(wb);
    format_set_num_format(count, "0");

    const std::string lu = " (" + std::string(unit_name(unit)) + ")";
    const std::string au = " (" + std::string(area_unit_name(unit)) + ")";
    // In the order of Column, one heading for each value before kFirstSide: a column added there
    // needs its heading at the same place.
    const std::string heads[] = {"N°",
                                 "Type",
                                 "Nom",
                                 "Catégorie",
                                 "Calque",
                                 "Aire" + au,
                                 "Aire nette" + au,
                                 "Périmètre" + lu,
                                 "Surface murale" + au,
                                 "Côtés"};
    for (int c = 0; c < kFirstSide; ++c)
        worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), heads[c].c_str(), bold);
    for (size_t s = 0; s < kSideColumns; ++s) {
        const std::string h = "Côté " + std::to_string(s + 1) + lu;
        worksheet_write_string(ws, 0, static_cast<lxw_col_t>(kFirstSide + s), h.c_str(), bold);
    }
    worksheet_set_column(ws, kName, kCategory, 18, nullptr);
    worksheet_set_column(ws, kArea, kWall, 14, nullptr);

    // p is the number of points in one unit: lengths are divided by p, areas by p * p.
    const double p = points_per(unit == LengthUnit::Mm   ? RealUnit::Mm
                                : unit == LengthUnit::Cm ? RealUnit::Cm
                                                         : RealUnit::M);
    auto put_number = [&](lxw_row_t r, int c, double v, lxw_format* f) {
        worksheet_write_number(ws, r, static_cast<lxw_col_t>(c), v, f);
    };
    // The lines grouped by category, in the order of their totals; each line keeps its number in
    // the palette.
    const std::vector<CategoryTotal> totals = category_totals(lines);
    // The library counts rows from 0 and the headings hold row 0; the A1 references in the
    // formulas count from 1.
    lxw_row_t row = 1;
    for (const CategoryTotal& t : totals) {
        const lxw_row_t first = row;
        for (size_t i = 0; i < lines.size(); ++i) {
            const MeasureLine& l = lines[i];
            if (l.category != t.category) continue;
            put_number(row, kNumber, static_cast<double>(i + 1), count);
            worksheet_write_string(ws, row, kKind, l.kind.c_str(), nullptr);
            worksheet_write_string(ws, row, kName, formula_guard(l.name).c_str(), nullptr);
            worksheet_write_string(ws, row, kCategory, formula_guard(category_title(l.category)).c_str(), nullptr);
            worksheet_write_string(ws, row, kLayer, formula_guard(l.layer).c_str(), nullptr);
            put_number(row, kArea, l.area / (p * p), area);
            put_number(row, kNet, l.net / (p * p), area);
            put_number(row, kPerimeter, l.perimeter / p, length);
            // An unknown wall area leaves the cell blank instead of showing 0.
            if (l.wall) put_number(row, kWall, *l.wall / (p * p), area);
            put_number(row, kSideCount, static_cast<double>(l.sides.size()), count);
            // All the sides or none: a shape with 9 sides shows its count but no lengths, so a
            // partial list cannot pass for a whole one.
            if (l.sides.size() <= kSideColumns)
                for (size_t s = 0; s < l.sides.size(); ++s)
                    put_number(row, kFirstSide + static_cast<int>(s), l.sides[s] / p, length);
            ++row;
        }
        // The subtotal of the group's rows; SUBTOTAL leaves other subtotals out of the total below.
        const std::string title = "Sous-total " + formula_guard(category_title(t.category));
        worksheet_write_string(ws, row, kName, title.c_str(), bold);
        // The library does not calculate formulas; these sums, still in square points, become the
        // stored results that a reader shows if it does not recalculate.
        double sums[3] = {0, 0, 0};
        for (const MeasureLine& l : lines)
            if (l.category == t.category) sums[0] += l.area, sums[1] += l.net, sums[2] += l.wall.value_or(0);
        int k = 0;
        // The columns must come in the order of sums, since k simply advances with them.
        for (int c : {kArea, kNet, kWall}) {
            // row is already one past the group's last line, which makes it that line's number
            // counted from 1. Three lines from first = 1 leave row = 4: the range is F2:F4 and the
            // subtotal lands on sheet row 5.
            const std::string f = "=SUBTOTAL(9," + column_name(c) + std::to_string(first + 1) + ":" + column_name(c) +
                                  std::to_string(row) + ")";
            worksheet_write_formula_num(ws, row, static_cast<lxw_col_t>(c), f.c_str(), areaBold, sums[k++] / (p * p));
        }
        ++row;
    }
    worksheet_write_string(ws, row, kName, "Total", bold);
    double sums[3] = {0, 0, 0};
    for (const MeasureLine& l : lines) sums[0] += l.area, sums[1] += l.net, sums[2] += l.wall.value_or(0);
    int k = 0;
    for (int c : {kArea, kNet, kWall}) {
        // (With no line above it, a range would name the total's own cell.)
        if (totals.empty()) {
            put_number(row, c, 0, areaBold);
            continue;
        }
        // From the first line down to the last subtotal. With groups of three and two lines, the
        // subtotals are on sheet rows 5 and 8, and the total on row 9 sums F2:F8.
        const std::string f = "=SUBTOTAL(9," + column_name(c) + "2:" + column_name(c) + std::to_string(row) + ")";
        worksheet_write_formula_num(ws, row, static_cast<lxw_col_t>(c), f.c_str(), areaBold, sums[k++] / (p * p));
    }
    // Closing is what writes the file, so it must come before the reading; it also frees the
    // workbook, even when it fails.
    if (lxw_error err = workbook_close(wb); err != LXW_NO_ERROR) {
        *error = std::string("le classeur ne peut pas être écrit (") + lxw_strerror(err) + ")";
        return {};
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) bytes.clear();
    // A written workbook is never zero bytes long, so emptiness stands for a file that did not
    // open as well as for a failed read.
    if (bytes.empty()) *error = "le classeur écrit ne peut pas être relu";
    return bytes;
}

} // namespace host
