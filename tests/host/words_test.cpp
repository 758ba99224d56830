// Splitting input lines into words: spaces, quotes with their two escapes, comments, and the lines
// that cannot be split.
#include "session/words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> split(std::string_view line, const char** error = nullptr) {
    host::Words w;
    const char* e = nullptr;
    std::vector<std::string> out;
    if (!host::split_words(line, w, &e)) {
        if (error) *error = e;
        return {"<refused>"};
    }
    for (size_t i = 0; i < w.size(); ++i) out.emplace_back(w[i]);
    return out;
}

TEST(Words, QuotesAndTheirEscapes) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"  move 1\t2  ", {"move", "1", "2"}},
        {"tool \"Outil Tetrax\" # a comment", {"tool", "Outil Tetrax"}},
        {R"(set "un \"mot\"")", {"set", R"(un "mot")"}},
        {R"(set "a\\b" "c\\\"d")", {"set", R"(a\b)", R"(c\"d)"}},
        {R"(set "C:\dossier\n")", {"set", R"(C:\dossier\n)"}}, // other backslashes stand for themselves
        {R"(set a\"b "")", {"set", R"(a\"b)", ""}},            // outside quotes: ordinary characters
        {R"("\"" "x y" "\\")", {"\"", "x y", "\\"}},           // several escaped words on one line
    };
    for (const Case& c : cases) EXPECT_EQ(split(c.line), c.words) << c.line;
}

TEST(Words, UnterminatedQuotesAndTooManyWordsAreRefused) {
    for (const char* line : {"tool \"Outil", R"(set "fin\")", R"(set "\\\")"}) {
        const char* error = nullptr;
        EXPECT_EQ(split(line, &error), std::vector<std::string>{"<refused>"}) << line;
        EXPECT_STREQ(error, "guillemet non fermé") << line;
    }
    std::string many;
    for (size_t i = 0; i <= host::Words::kMax; ++i) many += "w ";
    const char* error = nullptr;
    split(many, &error);
    EXPECT_STREQ(error, "trop de mots sur la ligne");
}

} // namespace
