// SVG writer. Ids are XML names made from the layer titles and group names, unique in the file; the
// exact names and what SVG has no word for (guides, locks, smooth anchors) go in attributes of our own.
#include "export/svg.h"

#include "AIArt.h"
#include "document/document.h"
#include "document/numbers.h"
#include "images/image_info.h"

#include <cctype>
#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace host {
namespace {

std::string xml_escape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        // Written as references: a parser turns them into spaces in attribute values otherwise.
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default:
            // Other control characters are not allowed in XML 1.0 texts.
            if (static_cast<unsigned char>(c) < 0x20) out += ' ';
            else out += c;
        }
    }
    return out;
}

// The non-ASCII ranges of XML's NameStartChar (NameChar adds U+00B7, U+0300–036F, U+203F–2040).
bool name_start(char32_t c) {
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

class IdMaker {
public:
    // A valid, unused XML name from text: other characters become '_'.
    std::string make(std::string_view text, std::string_view fallback) {
        std::string id;
        for (size_t i = 0; i < text.size();) {
            size_t start = i;
            unsigned char b = static_cast<unsigned char>(text[i]);
            int len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            char32_t c = len == 1 ? b : b & (0x7F >> len);
            bool ok = start + static_cast<size_t>(len) <= text.size();
            for (int k = 1; ok && k < len; ++k) {
                unsigned char cb = static_cast<unsigned char>(text[start + static_cast<size_t>(k)]);
                ok = (cb & 0xC0) == 0x80;
                c = (c << 6) | (cb & 0x3F);
            }
            i += ok ? static_cast<size_t>(len) : 1;
            bool ascii = c < 0x80 && ok;
            bool keep =
                ascii ? (std::isalnum(static_cast<int>(c)) || c == '-' || c == '_' || c == '.')
                      : ok && (name_start(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || c == 0x203F || c == 0x2040);
            if (id.empty() && keep && ascii && !std::isalpha(static_cast<int>(c)) && c != '_') id += '_';
            if (id.empty() && keep && !ascii && !name_start(c)) id += '_';
            if (keep) id.append(text.substr(start, static_cast<size_t>(len)));
            else id += '_';
        }
        if (id.empty()) id = fallback;
        // Every suffix below the one remembered for this name is taken already: a document of many
        // figures of one name would otherwise be written in a time that grows with its square.
        std::string unique = id;
        int& n = nextSuffix_.try_emplace(id, 2).first->second;
        while (used_.count(unique)) unique = id + "-" + std::to_string(n++);
        used_.insert(unique);
        return unique;
    }

private:
    std::unordered_set<std::string> used_;
    std::unordered_map<std::string, int> nextSuffix_;
};

void point(std::string& d, const AIRealPoint& p) {
    d += float_text(p.h);
    d += ' ';
    d += float_text(p.v);
}

bool same(const AIRealPoint& a, const AIRealPoint& b) { return a.h == b.h && a.v == b.v; }

// One side: a line when both handles sit on their anchors, else a cubic. Either way the reader gets
// back both handles exactly.
void side(std::string& d, const AIPathSegment& from, const AIPathSegment& to) {
    if (same(from.out, from.p) && same(to.in, to.p)) {
        d += " L ";
        point(d, to.p);
        return;
    }
    d += " C ";
    point(d, from.out);
    d += ' ';
    point(d, to.in);
    d += ' ';
    point(d, to.p);
}

std::string hex_color(const Rgb& c) {
    static const char* hex = "0123456789abcdef";
    std::string s = "#";
    for (uint8_t v : c) {
        s += hex[v >> 4];
        s += hex[v & 15];
    }
    return s;
}

std::string matrix_text(const AIRealMatrix& m) {
    return "matrix(" + float_text(m.a) + " " + float_text(m.b) + " " + float_text(m.c) + " " + float_text(m.d) + " " +
           float_text(m.tx) + " " + float_text(m.ty) + ")";
}

// Writes a copy's nodes in order. Ids are made here, in the file's order, since each depends on the
// names written before it.
class Writer {
public:
    explicit Writer(const SvgCopy& copy) : copy_(copy) {}

    void node(const SvgCopy::Node& n) {
        std::string pad(static_cast<size_t>(n.depth) * 2, ' ');
        std::string_view name = copy_.name(n);
        // Our own attributes: the name (the id is only unique), then the notes.
        std::string own = name.empty() ? std::string() : " tetrax:label=\"" + xml_escape(name) + "\"";
        for (const auto& [key, value] : copy_.notes(n))
            if (Document::note_key_ok(key)) own += " tetrax:note-" + key + "=\"" + xml_escape(value) + "\"";
        switch (n.kind) {
        case SvgCopy::Node::Group:
            out += pad + "<g";
            if (!name.empty()) out += " id=\"" + xml_escape(ids.make(name, "groupe")) + "\"";
            out += own;
            if (n.compound) out += " tetrax:compound=\"true\"";
            out += n.empty && name.empty() && !n.compound ? "/>\n" : ">\n";
            if (!name.empty()) out += pad + "  <title>" + xml_escape(name) + "</title>\n";
            return;
        case SvgCopy::Node::End: out += pad + "</g>\n"; return;
        case SvgCopy::Node::Image: image(n, pad, name, own); return;
        case SvgCopy::Node::Path: path(n, pad, name, own); return;
        }
    }

    std::string out;
    IdMaker ids;

private:
    void image(const SvgCopy::Node& n, const std::string& pad, std::string_view name, const std::string& own) {
        const PlacedImage& im = copy_.image(n);
        out += pad + "<image";
        if (!name.empty()) out += " id=\"" + xml_escape(ids.make(name, "image")) + "\"";
        out += own;
        out += " width=\"" + std::to_string(im.width) + "\" height=\"" + std::to_string(im.height) +
               "\" preserveAspectRatio=\"none\" transform=\"" + matrix_text(im.placement) +
               "\" xlink:href=\"data:" + im.mime + ";base64," + (im.data ? base64_encode(*im.data) : std::string()) +
               "\"/>\n";
    }

    void path(const SvgCopy::Node& n, const std::string& pad, std::string_view name, const std::string& own) {
        std::span<const AIPathSegment> segs = copy_.segments(n);
        std::string d;
        if (!segs.empty()) {
            d = "M ";
            point(d, segs[0].p);
            for (size_t i = 1; i < segs.size(); ++i) side(d, segs[i - 1], segs[i]);
            // The closing side is always spelled out, so that its handles come back and a last
            // anchor that sits on the first one is not taken for it.
            if (n.closed) {
                side(d, segs.back(), segs.front());
                d += " Z";
            }
        }
        out += pad + "<path";
        if (!name.empty()) out += " id=\"" + xml_escape(ids.make(name, "trace")) + "\"";
        out += own;
        if (n.guide) out += " tetrax:guide=\"true\" visibility=\"hidden\"";
        // What the path data cannot say: smooth anchors, and the outer handles of an open path.
        std::string smooth;
        for (size_t i = 0; i < segs.size(); ++i)
            if (!segs[i].corner) smooth += (smooth.empty() ? "" : " ") + std::to_string(i);
        if (!smooth.empty()) out += " tetrax:smooth=\"" + smooth + "\"";
        if (!n.closed && !segs.empty() &&
            (!same(segs.front().in, segs.front().p) || !same(segs.back().out, segs.back().p))) {
            std::string ends;
            point(ends, segs.front().in);
            ends += ' ';
            point(ends, segs.back().out);
            out += " tetrax:ends=\"" + ends + "\"";
        }
        out += " d=\"" + d + "\"";
        paint(n);
        out += "/>\n";
    }

    // The paint as SVG's presentation attributes, those of the default left out (but fill, whose
    // default in SVG is black).
    void paint(const SvgCopy::Node& n) {
        const PathPaint& p = copy_.paint(n);
        const PathPaint none;
        out += p.filled ? " fill=\"" + hex_color(p.fillColor) + "\"" : std::string(" fill=\"none\"");
        if (p.fillRule != none.fillRule) out += std::string(" fill-rule=\"") + fill_rule_name(p.fillRule) + "\"";
        if (p.fillOpacity != none.fillOpacity) out += " fill-opacity=\"" + float_text(p.fillOpacity) + "\"";
        out += " stroke=\"" + hex_color(n.strokeColor) + "\" stroke-width=\"" + float_text(n.strokeWidth) + "\"";
        if (p.strokeOpacity != none.strokeOpacity) out += " stroke-opacity=\"" + float_text(p.strokeOpacity) + "\"";
        if (!p.dash.empty()) {
            out += " stroke-dasharray=\"";
            for (size_t i = 0; i < p.dash.size(); ++i) out += (i ? " " : "") + float_text(p.dash[i]);
            out += '"';
        }
        if (p.dashOffset != none.dashOffset) out += " stroke-dashoffset=\"" + float_text(p.dashOffset) + "\"";
        if (p.cap != none.cap) out += std::string(" stroke-linecap=\"") + line_cap_name(p.cap) + "\"";
        if (p.join != none.join) out += std::string(" stroke-linejoin=\"") + line_join_name(p.join) + "\"";
    }

    const SvgCopy& copy_;
};

} // namespace

SvgCopy::SvgCopy(const Document& doc)
    : width_(doc.artboard_width()), height_(doc.artboard_height()), currentLayer_(doc.layer_index(doc.current_layer())),
      scale_(doc.scale()) {
    nodes_.reserve(doc.art_count() + 2 * static_cast<size_t>(doc.layer_count()));
    // Layers are the top-level groups, the lowest first.
    for (int32_t i = doc.layer_count() - 1; i >= 0; --i) {
        const Layer& l = *doc.find(doc.layer_at(i));
        layers_.push_back({l.title, !l.editable, !l.visible, nodes_.size()});
        children(doc, *doc.find(l.group), 2);
    }
}

// SVG paints in document order, so the back-most child comes first.
void SvgCopy::children(const Document& doc, const Art& group, int32_t depth) {
    for (auto it = group.children.rbegin(); it != group.children.rend(); ++it) {
        const Art& a = *doc.find(*it);
        Node n;
        n.depth = depth;
        n.name = static_cast<uint32_t>(names_.size());
        n.nameSize = static_cast<uint32_t>(a.name.size());
        names_ += a.name;
        n.notes = static_cast<uint32_t>(notes_.size());
        n.noteCount = static_cast<uint32_t>(a.notes.size());
        notes_.insert(notes_.end(), a.notes.begin(), a.notes.end());
        if (a.type == kGroupArt) {
            n.kind = Node::Group;
            n.empty = a.children.empty();
            n.compound = a.compound;
            nodes_.push_back(n);
            if (a.children.empty() && a.name.empty() && !a.compound) continue;
            children(doc, a, depth + 1);
            Node end;
            end.kind = Node::End;
            end.depth = depth;
            nodes_.push_back(end);
        } else if (a.type == kImageArt) {
            n.kind = Node::Image;
            n.first = static_cast<uint32_t>(images_.size());
            images_.push_back(a.image);
            nodes_.push_back(n);
        } else {
            n.kind = Node::Path;
            n.closed = a.closed;
            n.guide = a.guide;
            n.strokeWidth = a.strokeWidth;
            n.strokeColor = a.strokeColor;
            if (!(a.paint == paints_[0])) {
                n.paint = static_cast<uint32_t>(paints_.size());
                paints_.push_back(a.paint);
            }
            n.first = static_cast<uint32_t>(segments_.size());
            n.count = static_cast<uint32_t>(a.segments.size());
            segments_.insert(segments_.end(), a.segments.begin(), a.segments.end());
            nodes_.push_back(n);
        }
    }
}

namespace {
thread_local uint64_t textsMade = 0;
} // namespace

uint64_t svg_texts_made_on_this_thread() { return textsMade; }

std::string SvgCopy::text() const {
    ++textsMade;
    std::string w = float_text(width_);
    std::string h = float_text(height_);
    Writer wr(*this);
    std::string& out = wr.out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" xmlns:tetrax=\"";
    out += kTetraxNamespace;
    out += "\" version=\"1.1\" width=\"" + w + "pt\" height=\"" + h + "pt\" viewBox=\"0 0 " + w + " " + h +
           "\" tetrax:current-layer=\"" + std::to_string(currentLayer_) + "\"";
    if (scale_ != DrawingScale{})
        out += " tetrax:scale=\"" + double_text(scale_.drawing) + " " + double_text(scale_.real) + "\"";
    out += ">\n";
    // Each layer flips to the document's y-up coordinates itself, so that other programs see the
    // layers at the top level, where they look for them.
    for (size_t i = 0; i < layers_.size(); ++i) {
        const LayerCopy& l = layers_[i];
        out += "  <g id=\"" + xml_escape(wr.ids.make(l.title, "calque")) +
               "\" tetrax:groupmode=\"layer\" tetrax:label=\"" + xml_escape(l.title) + "\"";
        if (l.locked) out += " tetrax:locked=\"true\"";
        if (l.hidden) out += " display=\"none\"";
        out += " transform=\"matrix(1 0 0 -1 0 " + h + ")\">\n";
        out += "    <title>" + xml_escape(l.title) + "</title>\n";
        size_t end = i + 1 < layers_.size() ? layers_[i + 1].firstNode : nodes_.size();
        for (size_t k = l.firstNode; k < end; ++k) wr.node(nodes_[k]);
        out += "  </g>\n";
    }
    out += "</svg>\n";
    return out;
}

std::string document_svg(const Document& doc) { return SvgCopy(doc).text(); }

} // namespace host
