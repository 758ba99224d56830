// The help pages: the menu's help entry widens the panel and opens page 1, the arrows page through
// the six pages without wrapping, and the help can be read while the panel is inactive.
#include "dump_reading.h"
#include "plugin_fixture.h"

#include <string>

namespace {

using namespace tetrax_test;

struct Etat {
    std::string texte, numero, bulleSuivante, bullePrecedente;
    bool suivante, precedente;
};

Etat Lit(const json& d) {
    auto it = [&](int id) -> const json& { return *Item(d, "Tetrax", id); };
    return {it(80)["text"], it(136)["text"], it(81)["tip"], it(82)["tip"], it(81)["enabled"], it(82)["enabled"]};
}

// The title line of each page.
const char* const kTitres[6] = {"ALT-CLIC",   "TRACÉ D'UN QUADRILATÈRE",     "MODIFICATION D'UN QUADRILATÈRE",
                                "MENU LOCAL", "BOUTON TRACER ACTIF/INACTIF", "ANNOTATIONS"};

std::string Titre(const std::string& texte) { return texte.substr(0, texte.find('\r')); }

TEST(Help, TheMenuEntryWidensThePanelAndShowsPageOne) {
    PluginSession s(AvecEspaceDeTravail());
    s.start();
    s.run_ok("tool \"Outil Tetrax\"");
    s.run_ok("menu Tetrax 9");
    // With another tool the panel is inactive: the help is paged all the same.
    s.run_ok("tool \"Outil Sélection\"");
    json d = s.dump();
    EXPECT_EQ((*Dialog(d, "Tetrax"))["size"], json::array({412, 206}));
    EXPECT_EQ((*Dialog(d, "Tetrax"))["menu"]["entries"][9]["text"], "Masquer l'aide");
    Etat e = Lit(d);
    EXPECT_EQ(e.texte,
              "ALT-CLIC\r\rOption-clic sur le plan de travail permet d'afficher ou de masquer le panneau.\r\r"
              "Un appui sur la touche Retour alors que l'outil est sélectionné fait apparaître le dialogue des "
              "préférences.\r");
    EXPECT_EQ(e.numero, "1");
    EXPECT_TRUE(e.suivante);
    EXPECT_FALSE(e.precedente);

    // Forward to the last page: the next arrow closes there.
    for (int page = 2; page <= 6; ++page) {
        s.run_ok("item Tetrax 81 click");
        e = Lit(s.dump());
        SCOPED_TRACE(testing::Message() << "page " << page);
        EXPECT_EQ(Titre(e.texte), kTitres[page - 1]);
        EXPECT_EQ(e.numero, std::to_string(page));
        EXPECT_EQ(e.suivante, page < 6);
        EXPECT_TRUE(e.precedente);
        EXPECT_EQ(e.bulleSuivante, "Page suivante de l'aide.");
        EXPECT_EQ(e.bullePrecedente, "Page précédente de l'aide.");
    }
    EXPECT_EQ(e.texte, "ANNOTATIONS\r\rDes annotations indiquent les longueurs des côtés ainsi que la longueur de la "
                       "diagonale.\rLa couleur de ces annotations est celle des repères commentés, définie dans les "
                       "préférences de l'application.")
        << "the last page ends without a line break";

    // And back to the first: the previous arrow closes and says so.
    for (int page = 5; page >= 1; --page) {
        s.run_ok("item Tetrax 82 click");
        e = Lit(s.dump());
        SCOPED_TRACE(testing::Message() << "page " << page);
        EXPECT_EQ(Titre(e.texte), kTitres[page - 1]);
        EXPECT_EQ(e.numero, std::to_string(page));
        EXPECT_TRUE(e.suivante);
        EXPECT_EQ(e.precedente, page > 1);
        EXPECT_EQ(e.bullePrecedente, page > 1 ? "Page précédente de l'aide." : "Première page de l'aide.");
    }
}

TEST(Help, HidingKeepsThePageAndShowingAgainStartsOver) {
    PluginSession s(AvecEspaceDeTravail());
    s.start();
    s.run_ok("tool \"Outil Tetrax\"");
    s.run_ok("menu Tetrax 9");
    for (int i = 0; i < 3; ++i) s.run_ok("item Tetrax 81 click");
    EXPECT_EQ(Lit(s.dump()).numero, "4");

    s.run_ok("menu Tetrax 9");
    json d = s.dump();
    EXPECT_EQ((*Dialog(d, "Tetrax"))["size"], json::array({206, 206}));
    EXPECT_EQ((*Dialog(d, "Tetrax"))["menu"]["entries"][9]["text"], "Afficher l'aide");
    EXPECT_EQ(Lit(d).numero, "4");

    s.run_ok("menu Tetrax 9");
    const Etat e = Lit(s.dump());
    EXPECT_EQ(e.numero, "1");
    EXPECT_EQ(Titre(e.texte), "ALT-CLIC");
    EXPECT_FALSE(e.precedente);
}

} // namespace
