// The six pages of help shown at the right of the widened panel, and their display in the help
// text item with the state of the page arrows.
#include "Aide.h"

#include "MacRoman.h"
#include "TetraxGlobals.h"
#include "TetraxSuites.h"

namespace {

// The help item breaks lines at carriage returns; page 6 ends without one.
const char* const kPagesAide[6] = {
    MR("ALT-CLIC\r"
       "\r"
       "Option-clic sur le plan de travail permet d'afficher ou de masquer le panneau.\r"
       "\r"
       "Un appui sur la touche Retour alors que l'outil est sélectionné fait apparaître le dialogue des "
       "préférences.\r"),
    MR("TRACÉ D'UN QUADRILATÈRE\r"
       "\r"
       "Pour tracer un quadrilatère quelconque, il faut cliquer quatre fois pour définir les quatre sommets.\r"
       "\r"
       "Des guides apparaissent et quand on clique sur le dernier sommet, les guides disparaissent et sont remplacés "
       "par un tracé.\r"
       "\r"
       "Les longueurs des côtés, les longueurs des diagonales, la position horizontale, la position verticale et "
       "l'angle d'inclinaison du quadrilatère sont placées dans le panneau.\r"),
    MR("MODIFICATION D'UN QUADRILATÈRE\r"
       "\r"
       "Lorsque le quadrilatère a été tracé, on peut ajuster les longueurs de ses côtés en utilisant le panneau.\r"
       "\r"
       "On peut aussi modifier l'inclinaison du quadrilatère en agissant sur la glissière.\r"
       "\r"
       "On peut changer la position du quadrilatère en agissant sur les deux zones en haut du panneau, l'une pour la "
       "position horizontale et l'autre pour la position verticale.\r"),
    MR("MENU LOCAL\r"
       "\r"
       "Permet de choisir la forme qui sera tracée (carré, rectangle, losange, parallélogramme ou quadrilatère "
       "quelconque.\r"
       "\r"
       "Lorsque toutes les formes présentes dans ce menu sont décochées, c'est un quadrilatère quelconque qui sera "
       "tracé.\r"
       "\r"
       "Selon la forme choisie, certaines zones du panneau deviennent inaccesibles (par exemple, pour le carré, une "
       "seule zone pour définir le côté est active).\r"),
    MR("BOUTON TRACER ACTIF/INACTIF\r"
       "\r"
       "Au lancement de l'application, le bouton Tracer du panneau est grisé.\r"
       "Cela signifie que dès qu'on modifie un côté ou une diagonale, le quadrilatère est retracé.\r"
       "\r"
       "Le menu permet d'activer le bouton tracer du panneau.\r"
       "\r"
       "Dans ce cas, si on change un côté ou une diagonale, le quadrilatère n'est pas aussitôt retracé, il faut pour "
       "cela cliquer sur le bouton Tracer.\r"),
    MR("ANNOTATIONS\r"
       "\r"
       "Des annotations indiquent les longueurs des côtés ainsi que la longueur de la diagonale.\r"
       "La couleur de ces annotations est celle des repères commentés, définie dans les préférences de l'application."),
};

// Enables or greys one item of the dialog. When GetItem finds no item under that ID nothing
// happens, so a dialog without one of the arrows is accepted.
void Active(ADMDialogRef dialog, int32_t id, bool enable) {
    if (ADMItemRef item = sADMDialog->GetItem(dialog, id)) sADMItem->Enable(item, enable);
}

} // namespace

// Reads PageAide, counted from 1, and leaves it unchanged: the page number has to be set before
// this call, and the call repeated after each change for text and arrows to follow. A null dialog
// is ignored.
void TexteAide(ADMDialogRef dialog) {
    if (dialog == nullptr) return;
    ADMItemRef texte = sADMDialog->GetItem(dialog, kItemAide);

    // The arrows are set before the text item is tested, so they follow the page even if that item
    // is missing. The strict comparisons grey an arrow at its end of the range: on page 1, 1 > 1
    // is false and the previous arrow goes grey.
    Active(dialog, kItemPagePrecedente, PageAide > 1);
    Active(dialog, kItemPageSuivante, PageAide < NbrPages);

    if (texte == nullptr) return;
    // Page 1 reads entry 0 and page 6 entry 5; a page outside 1 to 6 keeps the text already shown
    // instead of reading past the array. The 6 here is the size of kPagesAide, while NbrPages
    // bounds the next arrow, so a change in the number of pages must keep both in step.
    if (PageAide >= 1 && PageAide <= 6) sADMItem->SetText(texte, kPagesAide[PageAide - 1]);
    // Also reached when the page was out of range, so the item is enabled whether or not its text
    // was replaced.
    sADMItem->Enable(texte, true);
}
