// The page server's text helpers on their own: decoding, lookups, the containment of static files,
// the access rule and the loopback rule, each as a table of cases.
#include "web/http_util.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using web::Credentials;

// Decoding is all or nothing: one bad escape gives nullopt for the whole string, not the part
// decoded so far.
TEST(HttpUtil, PercentDecodingRefusesMalformedEscapesAndNul) {
    struct Case {
        const char* in;
        // Whether '+' stands for a space, as it does in query strings but not in paths.
        bool plus;
        std::optional<std::string> out;
    };
    // Hex digits count in both cases, so "%2e%2E%2f" becomes "../"; judging such a path is left to
    // static_file(). "%00" is well formed yet refused, and "%C3%A9" comes out as the two raw UTF-8
    // bytes.
    const Case cases[] = {
        {"abc", false, "abc"},        {"a%20b", false, "a b"},       {"%2e%2E%2f", false, "../"},
        {"a+b", false, "a+b"},        {"a+b", true, "a b"},          {"%", false, std::nullopt},
        {"%4", false, std::nullopt},  {"%zz", false, std::nullopt},  {"ab%2", false, std::nullopt},
        {"%00", false, std::nullopt}, {"%C3%A9", false, "\xC3\xA9"},
    };
    for (const auto& c : cases) EXPECT_EQ(web::percent_decode(c.in, c.plus), c.out) << c.in;
}

TEST(HttpUtil, TargetsQueriesAndCookies) {
    // The path comes back decoded but the query stays raw: a decoded "%26" would look like a
    // separator, so query_param() decodes only after splitting.
    auto t = web::split_target("/js/a%20b.js?token=x%2By&z");
    // ASSERT leaves the test here, before an empty optional could be dereferenced below.
    ASSERT_TRUE(t);
    EXPECT_EQ(t->path, "/js/a b.js");
    EXPECT_EQ(t->query, "token=x%2By&z");
    // A target must begin with a slash, which rules out the absolute form, and its path must
    // decode.
    for (const char* bad : {"", "js/a.js", "http://h/", "/%zz", "/a%00"}) EXPECT_FALSE(web::split_target(bad)) << bad;

    struct Q {
        const char* query;
        const char* name;
        std::optional<std::string> value;
    };
    // Names match whole, so "tokenx=1" is passed over and "token=2" found. A name without '=' is
    // present with an empty value, while a malformed escape in the value counts as absent.
    const Q queries[] = {
        {"token=abc", "token", "abc"},        {"a=1&token=a+b%21", "token", "a b!"},
        {"tokenx=1&token=2", "token", "2"},   {"token", "token", ""},
        {"a=1", "token", std::nullopt},       {"", "token", std::nullopt},
        {"token=%zz", "token", std::nullopt},
    };
    for (const auto& q : queries) EXPECT_EQ(web::query_param(q.query, q.name), q.value) << q.query;

    struct C {
        const char* header;
        std::optional<std::string> value;
    };
    // The space after the semicolon is optional, and "tt" must not match "t". Unlike a query
    // parameter, a bare name without '=' is no cookie at all.
    const C cookies[] = {
        {"t=1", "1"},           {"a=2; t=1", "1"},   {"a=2;t=1", "1"},
        {"tt=1", std::nullopt}, {"t", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cookies) EXPECT_EQ(web::cookie_value(c.header, "t"), c.value) << c.header;
}

// A page folder with a file, a subfolder, a link that leaves it and a sibling folder with a similar name.
class StaticFiles : public ::testing::Test {
protected:
    // Builds the tree under a new temporary folder, so tests do not meet each other's files.
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "tetrax-http-XXXXXX").string();
        base = fs::path(::mkdtemp(templ.data()));
        root = base / "web";
        fs::create_directories(root / "js");
        // "web-other" starts with the same letters as "web", so a containment check that only
        // compared text prefixes would wrongly take it for the page folder.
        fs::create_directories(base / "web-other");
        std::ofstream(root / "index.html") << "i";
        std::ofstream(root / "js" / "main.js") << "m";
        std::ofstream(base / "web-other" / "secret.txt") << "s";
        std::ofstream(base / "secret.txt") << "s";
        // Both links have harmless paths inside the page folder; only resolving them shows that
        // they lead out.
        fs::create_symlink(base / "secret.txt", root / "leak.txt");
        fs::create_symlink(base / "web-other", root / "other");
        // Done last because canonical() needs an existing path. The temporary folder may itself be
        // reached through a link, and the test compares results with paths built from this root.
        root = fs::canonical(root);
    }
    // remove_all deletes the links themselves and does not follow them.
    void TearDown() override { fs::remove_all(base); }
    fs::path base, root;
};

TEST_F(StaticFiles, OnlyRegularFilesInsideThePageFolder) {
    struct Case {
        const char* path;
        // Path expected below the root, or null when the request must be refused.
        const char* file;
    };
    // "/" stands for index.html, but other folders are not served. In "//etc/passwd", dropping one
    // slash leaves an absolute path, and joining that to a root with fs::path would discard the
    // root.
    const Case cases[] = {
        {"/", "index.html"},
        {"/index.html", "index.html"},
        {"/js/main.js", "js/main.js"},
        {"/js/./main.js", "js/main.js"},
        {"/js", nullptr},
        {"/js/", nullptr},
        {"/../secret.txt", nullptr},
        {"/js/../../secret.txt", nullptr},
        {"/js/../index.html", nullptr}, // no parent step at all, even one that stays inside
        {"//etc/passwd", nullptr},
        {"/js\\..\\index.html", nullptr},
        {"/leak.txt", nullptr},
        {"/other/secret.txt", nullptr},
        {"/missing.js", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        auto file = web::static_file(root, c.path);
        if (c.file) {
            // ASSERT here because the next line dereferences the result.
            ASSERT_TRUE(file) << c.path;
            EXPECT_EQ(*file, root / c.file) << c.path;
        } else {
            // On failure the message shows which file was wrongly returned.
            EXPECT_FALSE(file) << c.path << " -> " << file.value_or("");
        }
    }
}

// The three conditions hold together: each refused case breaks one of them and keeps the others
// good, so a failure points to the rule that was lost.
TEST(HttpUtil, AccessNeedsTheOwnHostTheOwnOriginAndTheToken) {
    const std::vector<std::string> hosts = {"127.0.0.1:8421", "localhost:8421"};
    const std::string token = "0123456789abcdef0123456789abcdef";
    const std::string good = "token=" + token;
    // The cookie name carries the port because browsers share cookies between ports of one host; a
    // token stored under the name for 8422 does not open 8421.
    const std::string cookie = "a=b; tetrax_token_8421=" + token;
    struct Case {
        const char* host;
        // nullopt means that the request had no Origin header, which is accepted; a header that is
        // present must match.
        std::optional<std::string_view> origin;
        std::string query, cookies;
        bool ok;
    };
    // The token is tried one character short (31) and one too long (33), so neither a part nor an
    // extension of it passes. The origin must agree in scheme as well, which is why https is
    // refused for the same host and port.
    const Case cases[] = {
        {"127.0.0.1:8421", std::nullopt, good, "", true},
        {"localhost:8421", std::nullopt, good, "", true},
        {"127.0.0.1:8421", "http://127.0.0.1:8421", good, "", true},
        {"127.0.0.1:8421", std::nullopt, "", cookie, true},
        {"127.0.0.1:8421", std::nullopt, "", "", false},
        {"127.0.0.1:8421", std::nullopt, "token=" + token.substr(1), "", false},
        {"127.0.0.1:8421", std::nullopt, "token=" + token + "0", "", false},
        {"127.0.0.1:8421", std::nullopt, "", "tetrax_token_8422=" + token, false},
        {"evil.example:8421", std::nullopt, good, "", false},
        {"127.0.0.1:8422", std::nullopt, good, "", false},
        {"", std::nullopt, good, "", false},
        {"127.0.0.1:8421", "http://evil.example", good, "", false},
        {"127.0.0.1:8421", "null", good, "", false},
        {"127.0.0.1:8421", "https://127.0.0.1:8421", good, "", false},
        {"127.0.0.1:8421", "", good, "", false},
    };
    for (const auto& c : cases) {
        // The fields are filled by position: host, origin, query, cookies.
        Credentials who{c.host, c.origin, c.query, c.cookies};
        EXPECT_EQ(web::access_allowed(hosts, token, "tetrax_token_8421", who), c.ok)
            << c.host << " " << c.origin.value_or("-") << " " << c.query << " " << c.cookies;
    }
}

TEST(HttpUtil, LoopbackAddresses) {
    struct Case {
        const char* address;
        bool loopback;
    };
    const Case cases[] = {
        {"127.0.0.1", true},
        {"127.1.2.3", true},
        {"localhost", true},
        {"::1", true},
        {"0:0:0:0:0:0:0:1", true},
        {"127.", false},
        {"127.evil.example", false},
        {"128.0.0.1", false},
        {"0.0.0.0", false},
        {"::", false},
        {"192.168.1.10", false},
        {"::ffff:192.0.2.1", false},
        {"", false},
        {"LOCALHOST.", false},
        {"127.0.0.1 ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(web::is_loopback_address(c.address), c.loopback) << c.address;
}

// A token is 32 lowercase hex digits, enough for 128 bits, and two calls in a row must differ.
TEST(HttpUtil, TokensAreFreshHexAndComparedWhole) {
    std::string a = web::random_token(), b = web::random_token();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, b);
    EXPECT_TRUE(web::same_secret(a, a));
    EXPECT_FALSE(web::same_secret(a, b));
    // The first 31 of 32 characters agree, so this fails if the comparison stops at the shorter
    // length.
    EXPECT_FALSE(web::same_secret(a, a.substr(0, 31)));
    EXPECT_EQ(web::mime_type("x/a.js"), "text/javascript; charset=utf-8");
    // An extension without a known type falls back to the general binary type.
    EXPECT_EQ(web::mime_type("x/a.bin"), "application/octet-stream");
}

} // namespace
