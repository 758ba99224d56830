// The one view of the document: zoom, the document point at its centre, and its size in pixels.
// Converts document points (y up) to view pixels (y down) and back.
#pragma once

#include "ASTypes.h"
#include <cstddef> // before handles.h, which uses size_t
#include "core/handles.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>

namespace host {

class View {
public:
    static constexpr int32_t kDefaultWidth = 900, kDefaultHeight = 700;

    View(); // zoom 1, centred on the A4 artboard, kDefaultWidth × kDefaultHeight pixels

    // The view's handle as plug-ins see it (annotation messages, view suite).
    AIDocumentViewHandle handle() const { return to_handle<AIDocumentViewHandle>(id_); }
    // The handle stands for this view (null does too: it means the current view).
    bool accepts(AIDocumentViewHandle view) const { return !view || view == handle(); }

    double zoom() const { return zoom_; }
    AIRealPoint center() const { return {static_cast<AIReal>(cx_), static_cast<AIReal>(cy_)}; }
    // The centre as the view holds it (center() rounds it to the plug-ins' floats).
    double center_h() const { return cx_; }
    double center_v() const { return cy_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    // False (and nothing changed) unless zoom > 0, every value finite and the size positive.
    bool set(double zoom, double centerH, double centerV);
    bool set(double zoom, double centerH, double centerV, int32_t width, int32_t height);

    // x = (h − cx)·zoom + w/2, y = (cy − v)·zoom + h/2, rounded to the nearest pixel (halves away from
    // zero). kNotFiniteErr for a non-finite point.
    ASErr artwork_to_view(const AIRealPoint& p, AIPoint* out) const;
    ASErr view_to_artwork(const AIPoint& p, AIRealPoint* out) const;

    // Bumped by every change of zoom, centre or size (the annotations are then redrawn).
    uint64_t revision() const { return revision_; }

    // A change the host made (the zoom and hand tools, 100 %, fit): counted apart, so that the page,
    // which otherwise owns the view and reports it, takes the host's up (the dump's edit.viewMoves).
    bool move_by_host(double zoom, double centerH, double centerV);
    uint64_t host_moves() const { return hostMoves_; }

    // The "view" part of the snapshot, with the defaults it starts from (the page fits a view that
    // still has them to its window).
    nlohmann::json to_json() const;

private:
    HandleId id_;
    double zoom_ = 1;
    double cx_, cy_;
    int32_t width_ = kDefaultWidth, height_ = kDefaultHeight;
    uint64_t revision_ = 0;
    uint64_t hostMoves_ = 0;
};

} // namespace host
