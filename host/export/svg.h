// The document as SVG at true size (1 pt = 1/72 in), written so that it reads back into the same
// document (files/svg_reader.h): layers as top-level groups by the layer convention SVG editors share,
// groups and their names, paths with every handle, guides (hidden), strokes, embedded images, the
// artboard. Saving what was read gives the same bytes.
#pragma once

#include "document/document.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

// The namespace of Tetrax's own attributes.
inline constexpr const char* kTetraxNamespace = "urn:x-tetrax:document";

std::string document_svg(const Document& document);

// How many SVG texts (document_svg, SvgCopy::text) the calling thread has made: a test's way to see
// which thread does the work.
uint64_t svg_texts_made_on_this_thread();

// What document_svg writes, taken out of the document in one pass that formats nothing: cheap enough
// to take on the host thread at every recovery write, and written out later on any thread. It shares
// with the document only the placed images' bytes, which nobody changes.
class SvgCopy {
public:
    explicit SvgCopy(const Document& document);
    // What document_svg gave for the document when the copy was taken.
    std::string text() const;

    // The art in the file's order: a group's node, its content, then its end (an empty group without
    // a name, written as <g/>, has none).
    struct Node {
        enum Kind : uint8_t { Group, End, Path, Image };
        Kind kind = Path;
        bool closed = false, guide = false, empty = false, compound = false;
        int32_t depth = 0;
        uint32_t name = 0, nameSize = 0;   // in names_
        uint32_t first = 0, count = 0;     // the path's segments in segments_; the image's index
        uint32_t notes = 0, noteCount = 0; // in notes_
        float strokeWidth = 1;
        Rgb strokeColor{0, 0, 0};
        uint32_t paint = 0; // in paints_; 0 is the default paint, which most paths have
    };
    std::string_view name(const Node& n) const { return std::string_view(names_).substr(n.name, n.nameSize); }
    std::span<const AIPathSegment> segments(const Node& n) const { return {segments_.data() + n.first, n.count}; }
    const PlacedImage& image(const Node& n) const { return images_[n.first]; }
    const PathPaint& paint(const Node& n) const { return paints_[n.paint]; }
    std::span<const std::pair<std::string, std::string>> notes(const Node& n) const {
        return {notes_.data() + n.notes, n.noteCount};
    }

private:
    struct LayerCopy {
        std::string title;
        bool locked, hidden;
        size_t firstNode;
    };
    void children(const Document& document, const Art& group, int32_t depth);

    float width_, height_;
    int32_t currentLayer_;
    DrawingScale scale_;
    std::vector<LayerCopy> layers_; // the lowest first, as written
    std::vector<Node> nodes_;
    std::vector<AIPathSegment> segments_;
    std::string names_;
    std::vector<PlacedImage> images_;
    std::vector<PathPaint> paints_{PathPaint{}};
    std::vector<std::pair<std::string, std::string>> notes_;
};

} // namespace host
