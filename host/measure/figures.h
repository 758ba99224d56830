// The figures of the document with their measures, kept up to date by change, and the « Mesures »
// palette's state: the dump's "measures", the CSV of « Exporter les mesures… ».
//
// A figure is a group that the drawing tool (or the survey) made: named after its shape (« Carré »,
// « Rectangle », « Losange », « Parallélogramme », « Quadrilatère », « Relevé ») and holding one closed
// path of four segments, vertices A, B, C, D in the path's order. The list follows the art that
// changed (the document tells it, art by art) and measures again only the figures that did; the
// whole list again only when the layers, the scale or the unit change. What a change costs follows
// the figures it touches, not how many there are (the total is kept as rows change).
#pragma once

#include "core/handles.h"
#include "core/selection.h"
#include "measure/measures.h"
#include "measure/surfaces.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace host {

class Host;

class Figures {
public:
    // A group's name (UTF-8) is one of a figure's.
    static bool figure_name(std::string_view name);

    // Follows host.document from now on (its art observer) and reads the selection from `selection`
    // (the editor's); both must outlive it.
    Figures(Host& host, const SelectionSource& selection);
    ~Figures();
    Figures(const Figures&) = delete;
    Figures& operator=(const Figures&) = delete;

    struct Row {
        HandleId group = 0;
        std::string name, layer; // UTF-8: the shape, the layer's title
        std::string category;    // the group's note, for the totals by category (not in the row's json)
        QuadMeasures measures;
        bool selected = false; // the figure is in the selection (or in a group that is)
        nlohmann::json json;   // the row as the dump shows it
    };
    struct Total {
        bool ofSelection = false; // the figures in the selection, else every figure
        size_t count = 0;
        double area = 0; // square points, real-world
    };

    // Brings the list up to date with the document, its scale and the selection. The count moves
    // whenever the dump's "measures" may show something else.
    uint64_t revision();
    // In the order the figures were made (the first drawn first), by creation rank; up to date.
    const std::map<uint64_t, Row>& rows();
    // The row of a figure's group, as rows() left it; null for another group.
    const Row* row(HandleId group) const;

    // For the page's patches, which follow what changed: the groups in the rows' order (up to date),
    // a count that moves when a row comes or goes, a row's place, and the groups whose rows came or
    // changed since the last take (some may have gone since; `all` when too many to tell).
    const std::vector<HandleId>& order();
    uint64_t structure() const { return structure_; }
    size_t place(HandleId group) { return order(), places_.at(group); }
    std::vector<HandleId> take_changed_rows(bool* all);
    // The figure numbered n (1 for the first row); 0 for none.
    HandleId group_at(int64_t n);

    // The dump's "measures": the palette's state, the rows, the total.
    nlohmann::json to_json();
    // The same without its rows (what a patch looks at as a whole).
    nlohmann::json fields_json();

    // The CSV of every figure (UTF-8 with its mark, « ; » between fields, decimal comma, CRLF): a
    // header with the units, one row per figure, a total of every figure's area.
    std::string csv(LengthUnit unit);
    // The workbook of every figure, room and closed path (measure/workbook.h); empty with *error
    // when it cannot be made.
    std::string xlsx(LengthUnit unit, std::string* error);
    // The figures as the spreadsheet's lines, in the rows' order (a figure's category is its group's note).
    std::vector<MeasureLine> lines(LengthUnit unit);

    // The category of the markers that « Outil Comptage » places (« Prise » at first).
    const std::string& count_category() const { return countCategory_; }
    void set_count_category(std::string category);

    // The rooms, the other closed paths, the cut-outs and the counting markers, listed after the figures.
    Surfaces& surfaces() { return surfaces_; }

    // The palette (Fenêtre › Mesures) and its unit: the user's arrangement, kept across a rebuilt
    // state like the other palettes.
    struct Palette {
        bool shown = false;
        LengthUnit unit = LengthUnit::Cm;
    };
    const Palette& palette() const { return palette_; }
    void set_palette(Palette p);
    uint64_t palette_revision() const { return paletteRevision_; } // moves with set_palette's changes

private:
    void note(HandleId id); // the document's observer
    int observer_ = 0;      // its number among the document's observers
    void update();
    void rescan();
    void reconsider(HandleId id, std::unordered_set<HandleId>& done);
    void evaluate(HandleId group);
    void drop(HandleId group);
    void put(Row row, uint64_t made);
    void refresh_selection();
    nlohmann::json row_json(const Row& r) const;
    void changed(HandleId group);
    std::vector<MeasureLine> figure_lines() const;
    void count_row(const Row& r, int sign);

    Host& host_;
    const SelectionSource& selection_;
    Surfaces surfaces_;
    uint64_t surfacesSeen_ = 0, surfaceRowsSeen_ = 0;
    CategoryTotals categories_; // of the figures, kept as rows change (summed again by a rescan)
    bool categoriesMoved_ = true;
    nlohmann::json surfacesJson_;
    Palette palette_;
    std::string countCategory_ = "Prise";
    std::map<uint64_t, Row> rows_;                 // by creation rank
    std::unordered_map<HandleId, uint64_t> ranks_; // group → creation rank
    std::unordered_set<HandleId> selected_;
    Total total_;
    bool totalsStale_ = true;
    double allArea_ = 0; // of every row, kept as rows change (summed again by a rescan)
    uint64_t structure_ = 0;
    bool orderStale_ = true;
    std::vector<HandleId> order_;
    std::unordered_map<HandleId, size_t> places_;
    std::vector<HandleId> changedRows_;
    bool allChanged_ = true;
    std::vector<HandleId> dirty_; // art changed or gone since the last update
    bool full_ = true;            // the whole document is looked at again
    uint64_t revision_ = 1, paletteRevision_ = 0;
    uint64_t docSeen_ = 0, layersSeen_ = 0, editorSeen_ = 0;
    double scaleSeen_ = 0;
    // The layers as the rows last read them, by handle and title: a row names its layer's title, and
    // locking or hiding a layer changes no row.
    std::vector<std::pair<HandleId, std::string>> layerTitles_;
};

} // namespace host
