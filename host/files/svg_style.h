// The style of SVG elements as other programs write it: CSS colours, declarations, the style sheets
// of <style> elements and the cascade of sheets, presentation attributes and style attributes, with
// inheritance down the tree. The reader asks an element's computed style for any property by name.
#pragma once

#include "document/document.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_node;
}

namespace host {

// A CSS colour with its alpha (0 to 1); currentColor is left for the caller, who knows the colour in
// force.
struct CssColor {
    enum Kind : uint8_t { Value, Current } kind = Value;
    Rgb rgb{0, 0, 0};
    double alpha = 1;
};

// Every CSS colour form: #rgb, #rgba, #rrggbb, #rrggbbaa, rgb()/rgba() with numbers or percentages,
// hsl()/hsla(), the named colours, transparent and currentColor. Nullopt when the text is none of them.
std::optional<CssColor> parse_css_color(std::string_view text);

// An element's name without its prefix; *foreign when its namespace, as bound by the xmlns
// declarations in scope, is not SVG's. A name in no namespace at all reads as SVG: many files omit the
// declaration.
std::string_view svg_local_name(const pugi::xml_node& n, bool* foreign);

// The properties in force on one element. Cheap to copy: the parent's values are shared.
class ComputedStyle {
public:
    // The value on this element: its own by the cascade, else the parent's for a property that is
    // inherited. "inherit" reads the parent's value.
    std::optional<std::string> get(std::string_view name) const;
    // The value this element's cascade gives it, "inherit" resolved; nullopt when the element gives none.
    std::optional<std::string> own(std::string_view name) const;
    // The font size in force in CSS pixels, for em and ex.
    double font_size() const { return fontSize_; }

private:
    friend class StyleSheets;
    std::shared_ptr<const ComputedStyle> parent_;
    std::map<std::string, std::string, std::less<>> own_;
    double fontSize_ = 16;
};

// The rules of every <style> element of a document, and the cascade over them.
class StyleSheets {
public:
    // Reads the text of every <style> of CSS type under root.
    explicit StyleSheets(const pugi::xml_node& root);
    // The style of n, whose parent's style is parent (the style of a use element for an instance).
    ComputedStyle compute(const pugi::xml_node& n, const ComputedStyle& parent) const;

    struct Declaration {
        std::string name, value;
        bool important = false;
    };
    // "a: b; c: d !important", comments dropped.
    static std::vector<Declaration> parse_declarations(std::string_view text);

private:
    struct Compound {
        std::string type, id; // empty: any
        std::vector<std::string> classes;
        std::vector<std::pair<std::string, std::optional<std::string>>> attrs; // [a] and [a=v]
        bool firstChild = false;
        bool never = false; // a pseudo-class no static drawing matches
    };
    struct Selector {
        std::vector<Compound> parts;   // left to right
        std::vector<char> combinators; // between parts: ' ' or '>'
        int specificity = 0;
    };
    struct Rule {
        Selector selector;
        std::vector<Declaration> declarations;
    };
    void parse_sheet(std::string_view text);
    static std::optional<Selector> parse_selector(std::string_view text);
    static bool matches(const Compound& c, const pugi::xml_node& n);
    static bool matches(const Selector& s, const pugi::xml_node& n);

    std::vector<Rule> rules_;
};

} // namespace host
