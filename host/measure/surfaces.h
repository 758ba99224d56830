// The rooms and the other closed paths of the document with their measures, beside the drawing
// tool's figures (measure/figures.h): what « Mesures » lists below the figures, their categories,
// the cut-outs deducted from the rooms and the counting markers.
//
// What the host's tools keep on art, as notes (Art::notes):
//   room="1"        a group « Pièce N » that holds the room's closed path (the room tool's);
//   measure="1"     a closed path of an imported plan, measured as a room (Objet › Mesurer comme pièce);
//   deduct="1"      a closed path deducted from the room it lies in (Objet › Déduire de la pièce);
//   category=TEXT   a room's or a path's category (« Séjour », « Chambre », « Sanitaire », any text);
//   height=POINTS   a room's wall height, real, in points (C decimal);
//   count=TEXT      a counting marker of that category (Outil Comptage).
// The list is measured again when the document, its scale or the unit changes; a path that did not
// change keeps its measures and its polygon.
#pragma once

#include "core/handles.h"
#include "measure/outline.h"
#include "measure/workbook.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace host {

class Host;

class Surfaces {
public:
    explicit Surfaces(Host& host);

    struct Row {
        HandleId art = 0;  // a room's group, else the path
        HandleId path = 0; // the closed path measured
        bool room = false;
        int number = 0; // a room of « Outil Pièce »: its number in the room lines (1: the first made)
        std::string name, category, layer;       // UTF-8
        std::optional<OutlineMeasures> measures; // nullopt: not measured, for `why`
        std::string why;
        double net = 0;       // square points: the area less the cut-outs inside it
        bool netKnown = true; // false when a polygon could not be clipped, for netWhy
        std::string netWhy;
        size_t cutouts = 0;           // deducted from this room
        std::optional<double> height; // a room's wall height, points
        std::optional<double> wall;   // perimeter × height
    };
    struct Cutout {
        HandleId path = 0;
        HandleId room = 0; // the room's group it is deducted from; 0 when it lies in none
        std::string name;
        double area = 0; // square points
    };

    // Up to date with the document; the count moves whenever the rows or fields_json may show
    // something else.
    uint64_t revision(LengthUnit unit);
    const std::vector<Row>& rows(LengthUnit unit);
    const std::vector<Cutout>& cutouts(LengthUnit unit);
    // The markers of each count category, by category.
    const std::map<std::string, size_t>& counts(LengthUnit unit);

    // "deductions", "categories" (with the figures' totals folded in), "grandTotal", "counts": what
    // goes whole beside the rows.
    nlohmann::json fields_json(LengthUnit unit, const CategoryTotals& figures);
    // The rows as the dump shows them ("surfaces"), by art in the rows' order; each row's json is
    // made again only when what it shows may have changed. For the page's patches, as the figures'
    // rows: the order, a count that moves when a row comes or goes, and the rows made again since
    // the last take (`all` after a whole new list).
    const std::vector<HandleId>& order(LengthUnit unit);
    const nlohmann::json& row_json(HandleId art) const { return rowJson_.at(art).json; }
    nlohmann::json rows_json(LengthUnit unit);
    uint64_t structure() const { return structure_; }
    std::vector<HandleId> take_changed_rows(bool* all);
    // Moves when a row comes, goes or shows something else.
    uint64_t rows_revision(LengthUnit unit) { return update(unit), rowsRevision_; }
    // The rows as the spreadsheet's lines.
    std::vector<MeasureLine> lines(LengthUnit unit);

    // The room's group that shares the most area with this closed path, 0 for none.
    HandleId room_containing(HandleId path);
    // Whether the art is a closed path that may be measured (not a guide, two corners or more).
    bool closed_path(HandleId id) const;

private:
    struct Cached {
        uint64_t revision = 0;
        double factor = 0;
        std::optional<OutlineMeasures> measures;
        std::string why;
        Ring ring;                   // document points
        std::array<double, 4> box{}; // l, b, r, t
    };
    void update(LengthUnit unit);
    const Cached& cache(HandleId path);

    // What a row's json was made from: made again when any of it moves.
    struct RowJson {
        uint64_t artRevision = 0, pathRevision = 0;
        double factor = 0, net = 0;
        LengthUnit unit = LengthUnit::Cm;
        bool netKnown = true;
        size_t cutouts = 0;
        int number = 0;
        std::string layer;
        nlohmann::json json;
    };
    nlohmann::json make_row_json(const Row& r, LengthUnit u) const;

    Host& host_;
    std::vector<Row> rows_;
    std::vector<HandleId> order_;
    std::unordered_map<HandleId, RowJson> rowJson_;
    std::vector<HandleId> changedRows_;
    bool allChanged_ = true;
    uint64_t structure_ = 0, rowsRevision_ = 0;
    std::vector<Cutout> cutouts_;
    std::map<std::string, size_t> counts_;
    std::unordered_map<HandleId, Cached> cache_;
    uint64_t revision_ = 1, docSeen_ = 0;
    double factorSeen_ = 0;
    LengthUnit unitSeen_ = LengthUnit::Cm;
    bool fresh_ = false;
};

} // namespace host
