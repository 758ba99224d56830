// The table of verbs against PROTOCOL.md (the verbs, their word counts, those taken while a modal is
// open), and the lines that name a file on this machine.
#include "session/verbs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string protocol_text() {
    std::ifstream in(TETRAX_SOURCE_DIR "/host/session/PROTOCOL.md");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The `quoted` pieces of a text.
std::vector<std::string> code_spans(const std::string& text) {
    std::vector<std::string> spans;
    for (size_t a = text.find('`'); a != std::string::npos; a = text.find('`', a + 1)) {
        size_t b = text.find('`', a + 1);
        if (b == std::string::npos) break;
        spans.push_back(text.substr(a + 1, b - a - 1));
        a = b;
    }
    return spans;
}

std::vector<std::string> words_of(const std::string& form) {
    std::istringstream in(form);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

TEST(Verbs, ProtocolDocumentsTheTable) {
    const std::string doc = protocol_text();
    size_t from = doc.find("## Input lines");
    size_t to = doc.find("\n#", from + 1);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);

    // Each row of the table of lines: its forms, as `verb WORD [OPTIONAL]`.
    struct Documented {
        size_t fewest = SIZE_MAX, most = 0;
    };
    std::vector<std::string> order;
    std::map<std::string, Documented> documented;
    std::istringstream rows(doc.substr(from, to - from));
    for (std::string row; std::getline(rows, row);) {
        if (row.rfind("| `", 0) != 0) continue;
        std::string cell = row.substr(1, row.find(" |", 1));
        for (const std::string& form : code_spans(cell)) {
            std::vector<std::string> words = words_of(form);
            ASSERT_FALSE(words.empty()) << row;
            auto optional = std::find_if(words.begin(), words.end(), [](const std::string& w) { return w[0] == '['; });
            if (!documented.count(words[0])) order.push_back(words[0]);
            Documented& d = documented[words[0]];
            d.fewest = std::min(d.fewest, static_cast<size_t>(optional - words.begin()));
            d.most = std::max(d.most, words.size());
        }
    }
    std::vector<std::string> table;
    for (const host::Verb& v : host::verbs()) table.emplace_back(v.name);
    EXPECT_EQ(order, table);
    for (const host::Verb& v : host::verbs()) {
        SCOPED_TRACE(std::string(v.name));
        auto it = documented.find(std::string(v.name));
        if (it == documented.end()) continue;
        EXPECT_EQ(it->second.fewest, size_t{v.minWords});
        EXPECT_LE(it->second.most, size_t{v.maxWords});
    }

    // The sentence that lists what an open modal takes.
    size_t open = doc.find("addressed to it (");
    ASSERT_NE(open, std::string::npos);
    std::set<std::string> taken;
    for (const std::string& span : code_spans(doc.substr(open, doc.find(')', open) - open)))
        taken.insert(words_of(span).at(0));
    std::set<std::string> expected;
    for (const host::Verb& v : host::verbs())
        if (v.modal != host::Verb::Modal::Refused) expected.emplace(v.name);
    EXPECT_EQ(taken, expected);
}

// The page may not name files on this machine: the table says which lines do.
TEST(Verbs, LinesThatNameAFileOnThisMachine) {
    struct Case {
        const char* line;
        bool names;
    };
    const Case cases[] = {
        {"save dessin.svg", true},
        {"dump etat.json", true},
        {"dump", false},
        {"svg", false},
        {"item Tetrax 3 set a.json", false},
        {"tool Outil Plume", false},
        {"open plan.svg", true},
        {"export plan.pdf", true},
        {"save", false},
        {"document save-as plan.svg", false}, // a name inside the documents folder, not a path
    };
    for (const Case& c : cases) {
        host::Words w;
        const char* error = nullptr;
        ASSERT_TRUE(host::split_words(c.line, w, &error)) << c.line;
        const host::Verb* v = host::find_verb(w[0]);
        ASSERT_NE(v, nullptr) << c.line;
        EXPECT_EQ(v->names_path(w), c.names) << c.line;
    }
    EXPECT_EQ(host::find_verb("bogus"), nullptr);
}

} // namespace
