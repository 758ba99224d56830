// The document's figures and their measures, by change; the CSV of the measures.
#include "measure/figures.h"

#include "AIArt.h"
#include "core/host.h"
#include "core/tetrax_facts.h"
#include "document/document.h"

#include <algorithm>
#include <utility>

namespace host {

using json = nlohmann::json;

namespace {

// The survey's figure, beside the drawing tool's.
constexpr std::string_view kSurveyName = "Relevé";

// One field of the CSV: quoted when it holds the separator, a quote or a line end. A text that a
// spreadsheet would take for a formula (a layer named « =… » in a document from elsewhere) is kept
// as text by a leading apostrophe.
std::string csv_field(std::string_view text) {
    std::string t(text);
    if (!t.empty() && (t[0] == '=' || t[0] == '+' || t[0] == '-' || t[0] == '@' || t[0] == '\t' || t[0] == '\r'))
        t.insert(t.begin(), '\'');
    if (t.find_first_of(";\"\r\n") == std::string::npos) return t;
    std::string q = "\"";
    for (char c : t) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + '"';
}

} // namespace

bool Figures::figure_name(std::string_view name) {
    const auto& names = tetrax::kFigureNames;
    return name == kSurveyName || std::find(std::begin(names), std::end(names), name) != std::end(names);
}

Figures::Figures(Host& host, const SelectionSource& selection) : host_(host), selection_(selection), surfaces_(host) {
    dirty_.reserve(256);
    observer_ = host_.document->add_art_observer([this](HandleId id) { note(id); });
}

Figures::~Figures() {
    if (host_.document) host_.document->remove_art_observer(observer_);
}

void Figures::note(HandleId id) {
    if (full_) return;
    // A mouse move writes the same few paths again and again: they are noted once, and the list,
    // reserved up front, grows without allocating while the mouse moves (tracking allocates nothing).
    const size_t look = std::min<size_t>(dirty_.size(), 8);
    if (std::find(dirty_.end() - static_cast<std::ptrdiff_t>(look), dirty_.end(), id) != dirty_.end()) return;
    dirty_.push_back(id);
    // A long run of changes with nobody looking (a script that never dumps): looking at everything
    // once costs less than remembering them all.
    if (dirty_.size() > 4096 + 2 * host_.document->art_count()) {
        dirty_.clear();
        full_ = true;
    }
}

void Figures::set_palette(Palette p) {
    if (p.shown == palette_.shown && p.unit == palette_.unit) return;
    if (p.unit != palette_.unit) full_ = true; // every row's texts
    palette_ = p;
    ++revision_;
    ++paletteRevision_;
}

void Figures::set_count_category(std::string category) {
    if (category == countCategory_) return;
    countCategory_ = std::move(category);
    ++revision_;
}

void Figures::changed(HandleId group) {
    ++revision_;
    totalsStale_ = true;
    if (allChanged_) return;
    changedRows_.push_back(group);
    if (changedRows_.size() > 1024 + rows_.size()) {
        changedRows_.clear();
        allChanged_ = true;
    }
}

const std::vector<HandleId>& Figures::order() {
    update();
    if (orderStale_) {
        orderStale_ = false;
        order_.clear();
        places_.clear();
        for (const auto& [rank, r] : rows_) {
            places_.emplace(r.group, order_.size());
            order_.push_back(r.group);
        }
    }
    return order_;
}

std::vector<HandleId> Figures::take_changed_rows(bool* all) {
    update();
    *all = std::exchange(allChanged_, false);
    return std::exchange(changedRows_, {});
}

uint64_t Figures::revision() {
    update();
    return revision_;
}

const std::map<uint64_t, Figures::Row>& Figures::rows() {
    update();
    return rows_;
}

const Figures::Row* Figures::row(HandleId group) const {
    auto it = ranks_.find(group);
    return it == ranks_.end() ? nullptr : &rows_.at(it->second);
}

HandleId Figures::group_at(int64_t n) {
    update();
    if (n < 1 || static_cast<uint64_t>(n) > rows_.size()) return 0;
    auto it = rows_.begin();
    std::advance(it, n - 1);
    return it->second.group;
}

void Figures::update() {
    const Document& d = *host_.document;
    if (d.scale().factor() != scaleSeen_) full_ = true;
    // A row names its layer's title: only a layer gone, added or renamed changes rows, and a layer
    // locked or hidden leaves them all.
    if (d.layers_revision() != layersSeen_ && !full_) {
        const std::vector<HandleId>& layers = d.layer_order();
        bool same = layers.size() == layerTitles_.size();
        for (size_t i = 0; same && i < layers.size(); ++i) {
            const Layer* l = d.layer(layers[i]);
            same = l && layerTitles_[i].first == layers[i] && layerTitles_[i].second == l->title;
        }
        full_ = !same;
    }
    if (full_) {
        layerTitles_.clear();
        for (HandleId id : d.layer_order()) {
            const Layer* l = d.layer(id);
            layerTitles_.emplace_back(id, l ? l->title : std::string());
        }
    }
    const bool docMoved = d.revision() != docSeen_;
    if (full_) {
        rescan();
    } else if (docMoved) {
        std::unordered_set<HandleId> done;
        for (HandleId id : dirty_) reconsider(id, done);
    }
    dirty_.clear();
    full_ = false;
    docSeen_ = d.revision();
    layersSeen_ = d.layers_revision();
    scaleSeen_ = d.scale().factor();
    if (docMoved || selection_.revision() != editorSeen_) {
        editorSeen_ = selection_.revision();
        refresh_selection();
    }
    if (totalsStale_) {
        totalsStale_ = false;
        Total t;
        t.ofSelection = !selected_.empty();
        if (t.ofSelection) {
            for (HandleId g : selected_) t.area += rows_.at(ranks_.at(g)).measures.area;
            t.count = selected_.size();
        } else {
            t.area = allArea_;
            t.count = rows_.size();
        }
        // A figure's exact area moves the total's text without any row's text moving.
        if (t.ofSelection != total_.ofSelection || t.count != total_.count ||
            area_text(t.area, palette_.unit) != area_text(total_.area, palette_.unit))
            ++revision_;
        total_ = t;
    }
    // The surfaces and the totals by category follow the document, the unit and the figures' rows
    // (their areas enter the categories); a change that shows nothing new moves nothing.
    if (const uint64_t s = surfaces_.revision(palette_.unit); s != surfacesSeen_ || categoriesMoved_) {
        surfacesSeen_ = s;
        categoriesMoved_ = false;
        if (const uint64_t rows = surfaces_.rows_revision(palette_.unit); rows != surfaceRowsSeen_) {
            surfaceRowsSeen_ = rows;
            ++revision_;
        }
        json next = surfaces_.fields_json(palette_.unit, categories_);
        if (next != surfacesJson_) {
            surfacesJson_ = std::move(next);
            ++revision_;
        }
    }
}

void Figures::rescan() {
    const Document& d = *host_.document;
    std::unordered_set<HandleId> seen;
    std::vector<HandleId> todo;
    for (int32_t i = 0; i < d.layer_count(); ++i) todo.push_back(d.layer_group(i));
    while (!todo.empty()) {
        const HandleId id = todo.back();
        todo.pop_back();
        const Art* a = d.find(id);
        if (!a || a->type != kGroupArt) continue;
        if (a->parent && figure_name(a->name)) {
            evaluate(id);
            if (ranks_.count(id)) {
                seen.insert(id);
                continue;
            }
        }
        todo.insert(todo.end(), a->children.begin(), a->children.end());
    }
    std::vector<HandleId> gone;
    for (const auto& [group, rank] : ranks_)
        if (!seen.count(group)) gone.push_back(group);
    for (HandleId g : gone) drop(g);
    allArea_ = 0;
    categories_.clear();
    for (const auto& [rank, r] : rows_) {
        allArea_ += r.measures.area;
        count_row(r, 1);
    }
    categoriesMoved_ = true;
    allChanged_ = true; // every row may have changed: the page takes them all again
    changedRows_.clear();
}

void Figures::reconsider(HandleId id, std::unordered_set<HandleId>& done) {
    const Art* a = host_.document->find(id);
    // A path stands for its group; art that went, for itself (it may have been a figure).
    const HandleId group = a && a->type != kGroupArt ? a->parent : id;
    if (!group || !done.insert(group).second) return;
    evaluate(group);
}

void Figures::evaluate(HandleId id) {
    const Document& d = *host_.document;
    const Art* g = d.find(id);
    const Art* p = g && g->type == kGroupArt && g->parent && g->children.size() == 1 && figure_name(g->name)
                       ? d.find(g->children[0])
                       : nullptr;
    if (!p || p->type != kPathArt || !p->closed || p->guide || p->segments.size() != 4) {
        drop(id);
        return;
    }
    Row r;
    r.group = id;
    r.name = g->name;
    if (const Layer* l = d.layer(g->layer)) r.layer = l->title;
    if (auto it = g->notes.find("category"); it != g->notes.end()) r.category = it->second;
    Quad q;
    for (size_t i = 0; i < 4; ++i) q[i] = {p->segments[i].p.h, p->segments[i].p.v};
    r.measures = measure_quad(q, d.scale().factor());
    put(std::move(r), g->made);
}

void Figures::put(Row row, uint64_t made) {
    auto it = rows_.find(made);
    row.selected = it != rows_.end() && it->second.selected;
    row.json = row_json(row);
    allArea_ += row.measures.area - (it != rows_.end() ? it->second.measures.area : 0);
    if (it != rows_.end()) count_row(it->second, -1);
    count_row(row, 1);
    if (it != rows_.end() && it->second.json == row.json) {
        // The same texts (a figure moved, say): nothing the user sees, but the exact measures for the
        // total and the category.
        it->second.measures = row.measures;
        it->second.category = row.category;
        totalsStale_ = true;
        return;
    }
    if (it == rows_.end()) {
        ++structure_;
        orderStale_ = true;
    }
    const HandleId group = row.group;
    ranks_[group] = made;
    rows_[made] = std::move(row);
    changed(group);
}

void Figures::drop(HandleId group) {
    auto it = ranks_.find(group);
    if (it == ranks_.end()) return;
    allArea_ -= rows_.at(it->second).measures.area;
    count_row(rows_.at(it->second), -1);
    rows_.erase(it->second);
    ranks_.erase(it);
    selected_.erase(group);
    ++structure_;
    orderStale_ = true;
    changed(group);
}

void Figures::refresh_selection() {
    const Document& d = *host_.document;
    std::unordered_set<HandleId> now;
    // The selection holds top-level art: a figure, or a group with figures somewhere inside.
    std::vector<HandleId> todo = selection_.selection();
    while (!todo.empty()) {
        const HandleId id = todo.back();
        todo.pop_back();
        if (ranks_.count(id)) {
            now.insert(id);
            continue;
        }
        if (const Art* a = d.find(id); a && a->type == kGroupArt)
            todo.insert(todo.end(), a->children.begin(), a->children.end());
    }
    if (now == selected_) return;
    auto flip = [&](HandleId group, bool on) {
        Row& r = rows_.at(ranks_.at(group));
        r.selected = on;
        r.json["selected"] = on;
        changed(group);
    };
    for (HandleId g : selected_)
        if (!now.count(g)) flip(g, false);
    for (HandleId g : now)
        if (!selected_.count(g)) flip(g, true);
    selected_ = std::move(now);
}

json Figures::row_json(const Row& r) const {
    const LengthUnit u = palette_.unit;
    const QuadMeasures& m = r.measures;
    json sides = json::array(), diagonals = json::array(), angles = json::array();
    for (double s : m.sides) sides.push_back(length_text(s, u));
    for (double s : m.diagonals) diagonals.push_back(length_text(s, u));
    for (const auto& a : m.angles) angles.push_back(angle_text(a));
    return {{"name", r.name},
            {"layer", r.layer},
            {"sides", std::move(sides)},
            {"diagonals", std::move(diagonals)},
            {"angles", std::move(angles)},
            {"area", area_text(m.area, u)},
            {"selected", r.selected}};
}

json Figures::fields_json() {
    update();
    json j = {{"shown", palette_.shown},
              {"countCategory", countCategory_},
              {"unit", unit_name(palette_.unit)},
              {"total",
               {{"of", total_.ofSelection ? "selection" : "all"},
                {"count", total_.count},
                {"area", area_text(total_.area, palette_.unit)}}}};
    for (const auto& [key, value] : surfacesJson_.items()) j[key] = value;
    return j;
}

std::vector<MeasureLine> Figures::lines(LengthUnit) {
    update();
    return figure_lines();
}

void Figures::count_row(const Row& r, int sign) {
    add_line(categories_, r.category, r.measures.area, 0, sign);
    categoriesMoved_ = true;
}

std::vector<MeasureLine> Figures::figure_lines() const {
    std::vector<MeasureLine> out;
    out.reserve(rows_.size());
    for (const auto& [rank, r] : rows_) {
        MeasureLine l{"Figure", r.name,          {},
                      r.layer,  r.measures.area, r.measures.area,
                      0,        std::nullopt,    {r.measures.sides.begin(), r.measures.sides.end()}};
        for (double s : r.measures.sides) l.perimeter += s;
        l.category = r.category;
        out.push_back(std::move(l));
    }
    return out;
}

std::string Figures::xlsx(LengthUnit u, std::string* error) {
    std::vector<MeasureLine> all = lines(u);
    std::vector<MeasureLine> more = surfaces_.lines(u);
    all.insert(all.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    return measures_xlsx(all, u, error);
}

json Figures::to_json() {
    json j = fields_json();
    j["surfaces"] = surfaces_.rows_json(palette_.unit);
    json list = json::array();
    for (const auto& [rank, r] : rows_) list.push_back(r.json);
    j["figures"] = std::move(list);
    return j;
}

std::string Figures::csv(LengthUnit u) {
    update();
    const std::string lu = " (" + std::string(unit_name(u)) + ")";
    std::string out = "\xEF\xBB\xBF"; // the mark by which spreadsheets know UTF-8
    out += "N°;Figure;Calque";
    for (const char* s : {"AB", "BC", "CD", "DA", "AC", "BD"}) out += ";" + std::string(s) + lu;
    for (const char* v : {"A", "B", "C", "D"}) out += ";Angle " + std::string(v) + " (°)";
    out += ";Aire (" + std::string(area_unit_name(u)) + ")\r\n";
    size_t n = 0;
    double total = 0;
    for (const auto& [rank, r] : rows_) {
        const QuadMeasures& m = r.measures;
        out += std::to_string(++n) + ";" + csv_field(r.name) + ";" + csv_field(r.layer);
        for (double s : m.sides) out += ";" + length_text(s, u);
        for (double s : m.diagonals) out += ";" + length_text(s, u);
        for (const auto& a : m.angles) out += ";" + (a ? angle_text(a) : std::string());
        out += ";" + area_text(m.area, u) + "\r\n";
        total += m.area;
    }
    out += "Total" + std::string(12, ';') + ";" + area_text(total, u) + "\r\n";
    return out;
}

} // namespace host
