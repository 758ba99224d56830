// Splitting an input line into words: spaces separate, "double quotes" keep spaces inside a word
// (where \" is a quote and \\ a backslash), a word starting with # starts a comment. Words are views
// into the line; only a quoted word with an escape is copied, into the Words' own text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

struct Words {
    static constexpr size_t kMax = 32;
    std::array<std::string_view, kMax> w{};
    size_t n = 0;
    std::string unescaped; // the quoted words that held escapes (views point into it)

    Words() = default;
    Words(const Words&) = delete; // the views may point into this object
    Words& operator=(const Words&) = delete;

    size_t size() const { return n; }
    bool empty() const { return n == 0; }
    std::string_view operator[](size_t i) const { return i < n ? w[i] : std::string_view(); }
    // Words from..end joined by single spaces (a text typed without quotes).
    std::string join(size_t from) const;
};

// False with a French error text for an unterminated quote or too many words. Inside quotes,
// backslash-quote and backslash-backslash stand for a quote and a backslash; any other backslash is
// itself. Outside quotes a backslash is an ordinary character.
bool split_words(std::string_view line, Words& out, const char** error);

// Numbers of the input lines: "12", "-3.5", "3,5" (decimal comma too). Finite values only.
std::optional<double> parse_number(std::string_view word);
std::optional<int32_t> parse_integer(std::string_view word);

// Modifier words of the input lines.
enum Modifier : uint32_t { kModOption = 1, kModShift = 2, kModCommand = 4, kModControl = 8 };
// The modifier bits of words from..end; false when one of them is not a modifier word.
bool parse_modifiers(const Words& words, size_t from, uint32_t* mods, std::string_view* bad);
// As tool-message modifiers (kAIEvent...Key) and as dialog-tracker modifiers (kADM...Modifier).
uint32_t event_modifiers(uint32_t mods);
uint32_t tracker_modifiers(uint32_t mods);

} // namespace host
