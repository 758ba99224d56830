// The drawing's scale between the document and the plug-in: a calibration from a known length, the
// scale given to the plug-in through its own custom-scale dialog by the lines a user's clicks make, and
// the document's scale following the panel's popup.
//
// The host cannot read the plug-in's scale; it sees the popup's check mark and the custom terms the
// dialog stores in the preferences, and keeps what it saw in Calibration::pluginScale. Those lines are
// logged as the user's own would be: an undo replays them, and in a replay the `calibrate` line only
// ends the calibration mode.
#include "session/session.h"

#include "adm/dialog_manager.h"
#include "core/tetrax_facts.h"
#include "document/document.h"
#include "document/view.h"
#include "files/document_files.h"
#include "measure/calibration.h"
#include "prefs/prefs.h"
#include "session/words.h"
#include "text/macroman.h"
#include "tools/tools.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <deque>
#include <utility>

namespace host {
namespace {

using tetrax::kPanel;
constexpr int32_t kPopup = tetrax::kScalePopup, kCustomDialog = tetrax::kCustomScaleDialogEntry,
                  kCustomEntry = tetrax::kCustomScaleEntry;
constexpr const char* kPrefix = tetrax::kPreferencePrefix;

std::string words(std::string_view a, const auto&... rest) {
    return (std::string(a) + ... + (" " + std::string(rest)));
}
std::string quoted(std::string_view title) { return "\"" + std::string(title) + "\""; }
std::string number(int32_t n) { return std::to_string(n); }

// The popup's fixed ratios by position, as the plug-in lists them.
struct Ratio {
    int32_t position;
    double drawing, real;
};
constexpr Ratio kRatios[] = {
    {0, 1, 100}, {1, 1, 50}, {2, 1, 25}, {3, 1, 10}, {4, 1, 5},   {5, 1, 4},   {6, 1, 3},   {7, 1, 2},    {9, 1, 1},
    {11, 2, 1},  {12, 3, 1}, {13, 4, 1}, {14, 5, 1}, {15, 10, 1}, {16, 25, 1}, {17, 50, 1}, {18, 100, 1},
};

// The plug-in holds its terms as 32-bit floats: two scales are the same to it when those are.
bool same_terms(const DrawingScale& a, const DrawingScale& b) {
    return static_cast<float>(a.drawing) == static_cast<float>(b.drawing) &&
           static_cast<float>(a.real) == static_cast<float>(b.real);
}

// A 32-bit term as the shortest decimal that gives it back (2.5, 48.6123), not its binary tail.
double shortest(double term) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<float>(term));
    double out = term;
    if (ec == std::errc()) std::from_chars(buf, end, out);
    return out;
}

std::string term_word(double term) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, term);
    return ec == std::errc() ? std::string(buf, end) : "1";
}

// Answers the custom-scale dialog from a list of lines, then lets it go (left open: Annuler).
class LinesFeed : public Feed {
public:
    explicit LinesFeed(std::deque<std::string> lines) : lines_(std::move(lines)) {}
    bool next(Input& input) override {
        if (lines_.empty()) return false;
        input = Input{};
        input.line = std::move(lines_.front());
        lines_.pop_front();
        return true;
    }
    // As queued input: nothing is drawn or shown between its lines.
    bool pending() const override { return !lines_.empty(); }
    void done(Input&, Outcome& outcome) override { failed_ |= !outcome.ok(); }
    void left_open(const std::string&) override { failed_ = true; }
    bool failed() const { return failed_; }

private:
    std::deque<std::string> lines_;
    bool failed_ = false;
};

const AdmItem* popup(DialogManager& dm) {
    AdmDialog* d = dm.dialog(dm.find(kPanel));
    return d ? dm.item(dm.get_item(*d, kPopup)) : nullptr;
}

// The scale the popup's check mark stands for; the custom entry's terms are the ones its dialog
// stored (exact floats). nullopt without the panel.
std::optional<DrawingScale> checked_scale(Host& h, bool customFromDefaults) {
    DialogManager& dm = *h.adm;
    const AdmItem* it = popup(dm);
    const AdmList* list = it ? dm.list(to_handle<ADMListRef>(it->list)) : nullptr;
    if (!list) return std::nullopt;
    int32_t position = -1;
    for (size_t i = 0; i < list->entries.size(); ++i)
        if (const AdmEntry* e = dm.entry(to_handle<ADMEntryRef>(list->entries[i])); e && e->checked)
            position = static_cast<int32_t>(i);
    for (const Ratio& r : kRatios)
        if (r.position == position) return DrawingScale{r.drawing, r.real};
    if (position != kCustomEntry) return std::nullopt;
    // At start-up the custom entry is checked when the panel starts at a default scale that no fixed
    // ratio matches: then the defaults are in force, read as the plug-in reads them (below 1: 1).
    const char* num = customFromDefaults ? "EchelleNum" : "EchelleNumPersoReal";
    const char* den = customFromDefaults ? "EchelleDen" : "EchelleDenPersoReal";
    const double bound = customFromDefaults ? 1.0 : DrawingScale::kMinTerm;
    DrawingScale s;
    for (auto [key, term] : {std::pair{num, &s.drawing}, {den, &s.real}}) {
        double v = 0;
        if (h.prefs->get_real(kPrefix, key, &v) != kNoErr || !std::isfinite(v) || static_cast<float>(v) < bound ||
            v > DrawingScale::kMaxTerm)
            v = 1;
        *term = shortest(v);
    }
    if (customFromDefaults) return s;
    // The entry's own text (« 3/7 », « 2,5/1 », six digits) is written before the preferences: should
    // their write have failed, it tells the terms in force.
    const AdmEntry* e = dm.entry(to_handle<ADMEntryRef>(list->entries[kCustomEntry]));
    char stored[64];
    std::snprintf(stored, sizeof stored, "%g/%g", static_cast<double>(static_cast<float>(s.drawing)),
                  static_cast<double>(static_cast<float>(s.real)));
    if (!e) return s;
    std::string text = e->text;
    std::replace(text.begin(), text.end(), ',', '.');
    if (text == stored) return s;
    size_t slash = text.find('/');
    double n = 0, d = 0;
    const char* t = text.c_str();
    if (slash == std::string::npos || std::from_chars(t, t + slash, n).ec != std::errc() ||
        std::from_chars(t + slash + 1, t + text.size(), d).ec != std::errc() || !(n > 0) || !(d > 0))
        return s;
    return DrawingScale{n, d};
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// What the panel's popup shows

void Session::scale_chosen(std::string_view dialog, int32_t id, int32_t position) {
    DialogManager& dm = *host_->adm;
    // « Éch. Perso… » only redefines the custom entry: the scale in force stays.
    if (id != kPopup || position == kCustomDialog || dm.find(dialog) != dm.find(kPanel)) return;
    std::optional<DrawingScale> seen = checked_scale(*host_, false);
    if (!seen) return;
    host_->calibration->pluginScale = *seen;
    Document& doc = *host_->document;
    if (!same_terms(doc.scale(), *seen)) doc.set_scale(*seen);
}

void Session::scales_at_start() {
    Calibration& c = *host_->calibration;
    c.pluginScale = checked_scale(*host_, true).value_or(DrawingScale{});
    Document& doc = *host_->document;
    if (same_terms(doc.scale(), c.pluginScale)) return;
    // A new document takes the panel's scale; one opened before start gives it its own, once the
    // palettes are where the workspace puts them (start()).
    if (replaying_ || !host_->files->file().empty()) {
        if (replaying_) doc.set_scale(c.pluginScale);
        return;
    }
    // Untouched, it is made anew at that scale, so that it has no unsaved change; else it only takes it.
    if (!host_->files->dirty() && doc.art_count() <= static_cast<size_t>(doc.layer_count()))
        host_->files->new_document(c.pluginScale);
    else doc.set_scale(c.pluginScale);
}

void Session::scale_to_plugin() {
    if (!started_ || replaying_ || modal_or_alert_open()) return;
    std::string why;
    if (!apply_scale(host_->document->scale(), false, &why) && !why.empty())
        host_->log.warning("échelle du document : " + why);
    // (What the plug-in was given belongs to the document's start: the caller seals it into the
    // checkpoint, with nothing to take back.)
}

// ---------------------------------------------------------------------------------------------------
// Giving the plug-in a scale, as the user would

bool Session::apply_scale(const DrawingScale& scale, bool keepPanel, std::string* why) {
    Calibration& c = *host_->calibration;
    if (same_terms(scale, c.pluginScale)) return true;
    DialogManager& dm = *host_->adm;
    AdmDialog* panel = dm.dialog(dm.find(kPanel));
    if (!panel) {
        *why = ""; // no plug-in panel: the document's scale stands alone
        return false;
    }
    auto run = [&](const std::string& line) {
        Outcome o = execute(line);
        if (!o.ok()) *why = "« " + line + " » : " + o.text;
        return o.ok();
    };
    // Hidden, the panel takes no input: the user would show it from its menu command first.
    const bool wasHidden = !panel->visible;
    if (wasHidden && !run(words("command", tetrax::kShowPanel))) return false;
    // Inactive while another tool is selected (its popup disabled): the user picks the tool.
    const ToolPalette::Tool* before = host_->tools->selected_tool();
    const std::string tool = before ? macroman_to_utf8(before->title) : std::string();
    const AdmItem* p = popup(dm);
    if (p && !p->enabled && !run(words("tool", quoted(tetrax::kToolTitle)))) return false;

    bool ok = true;
    int32_t fixed = -1;
    for (const Ratio& r : kRatios)
        if (r.drawing == scale.drawing && r.real == scale.real) fixed = r.position;
    if (fixed >= 0) {
        ok = run(words("item", kPanel, number(kPopup), "choose", number(fixed)));
    } else {
        // « Éch. Perso… », the two terms, OK; then the custom entry it redefined.
        LinesFeed lines({words("item modal", number(tetrax::kCustomDrawingTerm), "set", term_word(scale.drawing)),
                         words("item modal", number(tetrax::kCustomRealTerm), "set", term_word(scale.real)),
                         words("item modal", number(tetrax::kCustomOk), "click")});
        Feed* saved = std::exchange(feed_, &lines);
        ok = run(words("item", kPanel, number(kPopup), "choose", number(kCustomDialog)));
        feed_ = saved;
        if (ok && lines.failed()) {
            ok = false;
            *why = "la boîte « Échelle personnalisée » n'a pas pris les termes " + term_word(scale.drawing) + " et " +
                   term_word(scale.real);
        }
        ok = ok && run(words("item", kPanel, number(kPopup), "choose", number(kCustomEntry)));
    }
    // The tool and the panel as the user had them.
    const ToolPalette::Tool* now = host_->tools->selected_tool();
    if (!tool.empty() && now != before) run("tool \"" + tool + "\"");
    if (wasHidden && !keepPanel) run(words("command", tetrax::kHidePanel));
    if (ok && !same_terms(scale, c.pluginScale)) {
        ok = false;
        *why = "le panneau n'a pas pris l'échelle " + calibration::scale_text(scale);
    }
    return ok;
}

// ---------------------------------------------------------------------------------------------------
// The verbs

namespace {

struct Line {
    AIRealPoint from, to;
};

std::optional<Line> line_of(const Words& w, std::string* why) {
    std::optional<double> c[4];
    for (size_t i = 0; i < 4; ++i)
        if (!(c[i] = parse_number(w[i + 1]))) {
            *why = "coordonnée incorrecte : « " + std::string(w[i + 1]) + " »";
            return std::nullopt;
        }
    AIRealPoint a = ToolPalette::on_pasteboard(*c[0], *c[1]), b = ToolPalette::on_pasteboard(*c[2], *c[3]);
    return Line{a, b};
}

// The answer as JSON, as a script reads it, with the sentence the page shows.
std::string answer(const DrawingScale& scale, const calibration::LinePixels& px, const char* lead) {
    std::string precision = calibration::precision_text(px.pixels);
    nlohmann::json j = {{"scale", {{"drawing", scale.drawing}, {"real", scale.real}}},
                        {"pixels", std::round(px.pixels * 10) / 10},
                        {"over", px.overImage ? "image" : "view"},
                        {"precision", precision},
                        {"message", lead + calibration::scale_text(scale) + " (" + precision + ")"}};
    return j.dump();
}

} // namespace

Outcome Session::calibrate(const Words& w) {
    Calibration& c = *host_->calibration;
    if (w.size() == 2 && w[1] == "cancel") {
        c.end();
        return Outcome::done();
    }
    if (w.size() < 5)
        return Outcome::invalid("« calibrate » s'écrit : calibrate X1 Y1 X2 Y2 LONGUEUR | calibrate cancel");
    std::string why;
    auto line = line_of(w, &why);
    if (!line) return Outcome::invalid(why);
    const double length = std::hypot(line->to.h - line->from.h, line->to.v - line->from.v);
    // In a replay the lines that gave the plug-in its scale come from the log, after this one.
    const bool replay = replaying_;
    calibration::LinePixels px{};
    if (!replay) {
        px = calibration::line_pixels(*host_->document, host_->view->zoom(), line->from, line->to);
        if (length == 0 || px.pixels < calibration::kMinPixels)
            return Outcome::refused("La ligne est trop courte pour étalonner (moins de 10 pixels du plan) : tracez-la "
                                    "d'un bout à l'autre de la longueur connue.");
    }
    auto real = calibration::parse_length(w.join(5), &why);
    if (!real) return Outcome::refused(why);
    auto scale = calibration::terms_for(length / *real, &why);
    if (!scale) return Outcome::refused(why);
    c.end();
    Document& doc = *host_->document;
    if (replay) {
        // As live: the document takes the terms itself only when no panel line was needed.
        if ((!host_->adm->find(kPanel) || same_terms(c.pluginScale, *scale)) && !same_terms(doc.scale(), *scale))
            doc.set_scale(*scale);
        return Outcome::done();
    }
    if (!apply_scale(*scale, true, &why)) {
        if (!why.empty()) return Outcome::refused("L'échelle n'a pas pu être donnée au panneau : " + why);
        // (No panel: the document's scale alone.)
    }
    if (!same_terms(doc.scale(), *scale)) doc.set_scale(*scale);
    stepDone_ = "Étalonnage de l'échelle";
    return Outcome::done(answer(*scale, px, "Échelle du dessin : "));
}

Outcome Session::calibrate_check(const Words& w) {
    const Calibration& c = *host_->calibration;
    if (c.phase() != Calibration::Phase::Asking) return Outcome::refused("aucune ligne d'étalonnage n'est tracée");
    std::string why;
    auto real = calibration::parse_length(w.join(1), &why);
    if (!real) return Outcome::refused(why);
    const double length = std::hypot(c.to().h - c.from().h, c.to().v - c.from().v);
    auto scale = calibration::terms_for(length / *real, &why);
    if (!scale) return Outcome::refused(why);
    calibration::LinePixels px = calibration::line_pixels(*host_->document, host_->view->zoom(), c.from(), c.to());
    return Outcome::done(answer(*scale, px, "Échelle "));
}

} // namespace host
