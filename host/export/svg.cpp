// SVG writer. Ids are XML names made from the layer titles and group names, unique in the file.
#include "export/svg.h"

#include "AIArt.h"
#include "document/document.h"
#include "document/numbers.h"

#include <cctype>
#include <cstdio>
#include <set>
#include <string_view>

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
        default:
            // Control characters are not allowed in XML 1.0 texts.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') out += ' ';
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
            bool keep = ascii ? (std::isalnum(static_cast<int>(c)) || c == '-' || c == '_' || c == '.')
                              : ok && (name_start(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || c == 0x203F ||
                                       c == 0x2040);
            if (id.empty() && keep && ascii && !std::isalpha(static_cast<int>(c)) && c != '_') id += '_';
            if (id.empty() && keep && !ascii && !name_start(c)) id += '_';
            if (keep) id.append(text.substr(start, static_cast<size_t>(len)));
            else id += '_';
        }
        if (id.empty()) id = fallback;
        std::string unique = id;
        for (int n = 2; used_.count(unique); ++n) unique = id + "-" + std::to_string(n);
        used_.insert(unique);
        return unique;
    }

private:
    std::set<std::string> used_;
};

void point(std::string& d, const AIRealPoint& p) {
    d += float_text(p.h);
    d += ' ';
    d += float_text(p.v);
}

bool same(const AIRealPoint& a, const AIRealPoint& b) { return a.h == b.h && a.v == b.v; }

// One side: a line when both handles sit on their anchors, else a cubic.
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

class Writer {
public:
    explicit Writer(const Document& doc) : doc_(doc) {}

    void art(HandleId id, int depth) {
        const Art& a = *doc_.find(id);
        std::string pad(static_cast<size_t>(depth) * 2, ' ');
        if (a.type == kGroupArt) {
            out += pad + "<g";
            if (!a.name.empty()) out += " id=\"" + xml_escape(ids.make(a.name, "groupe")) + "\"";
            out += ">\n";
            if (!a.name.empty()) out += pad + "  <title>" + xml_escape(a.name) + "</title>\n";
            children(a, depth + 1);
            out += pad + "</g>\n";
            return;
        }
        if (a.guide || a.segments.empty()) return;
        std::string d = "M ";
        point(d, a.segments[0].p);
        for (size_t i = 1; i < a.segments.size(); ++i) side(d, a.segments[i - 1], a.segments[i]);
        if (a.closed) {
            // Z draws the closing side straight; a curved one must be spelled out first.
            const AIPathSegment &last = a.segments.back(), &first = a.segments.front();
            if (!same(last.out, last.p) || !same(first.in, first.p)) side(d, last, first);
            d += " Z";
        }
        out += pad + "<path";
        if (!a.name.empty()) out += " id=\"" + xml_escape(ids.make(a.name, "trace")) + "\"";
        char color[8];
        std::snprintf(color, sizeof color, "#%02x%02x%02x", a.strokeColor[0], a.strokeColor[1], a.strokeColor[2]);
        out += " d=\"" + d + "\" fill=\"none\" stroke=\"" + color + "\" stroke-width=\"" + float_text(a.strokeWidth) +
               "\" vector-effect=\"non-scaling-stroke\"/>\n";
    }

    // SVG paints in document order, so the back-most child comes first.
    void children(const Art& group, int depth) {
        for (auto it = group.children.rbegin(); it != group.children.rend(); ++it) art(*it, depth);
    }

    std::string out;
    IdMaker ids;

private:
    const Document& doc_;
};

} // namespace

std::string document_svg(const Document& doc) {
    std::string w = float_text(static_cast<float>(Document::kArtboardWidth));
    std::string h = float_text(static_cast<float>(Document::kArtboardHeight));
    Writer wr(doc);
    std::string& out = wr.out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + w + "pt\" height=\"" + h +
           "pt\" viewBox=\"0 0 " + w + " " + h + "\">\n";
    // Document coordinates have y up from the artboard's bottom edge.
    out += "  <g transform=\"matrix(1 0 0 -1 0 " + h + ")\">\n";
    for (int32_t i = doc.layer_count() - 1; i >= 0; --i) {
        AILayerHandle lh = doc.layer_at(i);
        const Layer& l = *doc.find(lh);
        out += "    <g id=\"" + xml_escape(wr.ids.make(l.title, "calque")) + "\" data-title=\"" + xml_escape(l.title) +
               "\"";
        if (!l.visible) out += " display=\"none\"";
        out += ">\n      <title>" + xml_escape(l.title) + "</title>\n";
        wr.children(*doc.find(l.group), 3);
        out += "    </g>\n";
    }
    out += "  </g>\n</svg>\n";
    return out;
}

} // namespace host
