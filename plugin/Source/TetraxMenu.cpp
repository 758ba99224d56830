// The plug-in's host menu commands (About, show/hide the panel) and the enabling of the panel's own
// flyout menu entries.
#include "TetraxPlugIn.h"

#include "MacRoman.h"
#include "SDKAboutPluginsHelper.h"
#include "TetraxAbout.h"
#include "TetraxDialogue.h"
#include "TetraxGlobals.h"
#include "TetraxSuites.h"

namespace {

// Shared with the other plug-ins of the family: the names must match theirs byte for byte.
constexpr const char* kGroupeAPropos = MR("À propos des MRV•Outils…");
constexpr const char* kGroupeOutils = MR("MRV•Outils");
constexpr const char* kTexteAPropos = MR("MRV•Tetrax…");
constexpr const char* kTexteMasquer = MR("Masquer MRV•Tetrax");
constexpr const char* kTexteAfficher = MR("Afficher MRV•Tetrax");

constexpr int32_t kAboutDialogID = 16600;
constexpr int32_t kPremiereEntreeMenu = 1, kDerniereEntreeMenu = 10;

bool PanneauAffiche(TetraxDialogue* panneau) { return panneau != nullptr && panneau->IsVisible(); }

} // namespace

ASErr TetraxPlugIn::AddMenus(SPInterfaceMessage* message) {
    {
        SDKAboutPluginsHelper aboutPluginsHelper;
        (void)aboutPluginsHelper.AddAboutPluginsMenuItem(&message->d, kGroupeAPropos, ai::UnicodeString(kGroupeAPropos),
                                                         kTexteAPropos, &fMenuAbout);
    }

    SDKAboutPluginsHelper groups; // holds no suite of its own: looks through sAIMenu
    bool found = false;
    ASErr error = groups.GroupExists(kGroupeOutils, found);
    if (error != kNoErr) return error;

    if (!found) {
        AIPlatformAddMenuItemDataUS opener;
        opener.groupName = kToolPalettesMenuGroup;
        opener.itemText = ai::UnicodeString(kGroupeOutils);
        AIAddMenuItemData data = {opener.groupName, opener.itemText.handle()};
        AIMenuItemHandle openerItem = nullptr;
        error = sAIMenu->AddMenuItem(fPluginRef, kGroupeOutils, &data, kMenuItemNoOptions, &openerItem);
        if (error != kNoErr) return error;
        AIMenuGroup group = nullptr;
        error = sAIMenu->AddMenuGroupAsSubMenu(kGroupeOutils, kMenuGroupSubMenuOption, openerItem, &group);
        if (error != kNoErr) return error;
    }

    AIPlatformAddMenuItemDataUS showHide;
    showHide.groupName = kGroupeOutils;
    showHide.itemText = ai::UnicodeString(kTexteMasquer);
    AIAddMenuItemData data = {showHide.groupName, showHide.itemText.handle()};
    // The update option: the text follows the panel's visibility each time the menu opens.
    return sAIMenu->AddMenuItem(fPluginRef, kTexteMasquer, &data, kMenuItemWantsUpdateOption, &fMenuAfficheMasque);
}

// Only the show/hide item asks for updates, so the message is not checked for which item it is.
ASErr TetraxPlugIn::UpdateMenuItem(AIMenuMessage* message) {
    ai::UnicodeString text(PanneauAffiche(fPanneau) ? kTexteMasquer : kTexteAfficher);
    sAIMenu->SetItemText(message->menuItem, text.handle());
    return kNoErr;
}

ASErr TetraxPlugIn::GoMenuItem(AIMenuMessage* message) {
    if (fMenuAbout != nullptr && message->menuItem == fMenuAbout) {
        // The run returns the ID of the item that closed the box: that is no error, so the host
        // gets 0.
        (void)sADMDialog->Modal(message->d.self, "About", kAboutDialogID, kADMModalDialogStyle, AboutParDefautProc,
                                nullptr, 0);
        return kNoErr;
    }
    if (fMenuAfficheMasque != nullptr && message->menuItem == fMenuAfficheMasque && fPanneau != nullptr) {
        const bool visible = !fPanneau->IsVisible();
        PanneauVisible = visible;
        fPanneau->Show(visible);
    }
    return kNoErr;
}

void TetraxPlugIn::ActiverMenu(bool enable) {
    if (PaletteFlo == nullptr) return;
    ADMItemRef menu = sADMDialog->GetItem(PaletteFlo, kItemMenuPanneau);
    if (menu == nullptr) return;
    ADMListRef list = sADMItem->GetList(menu);
    if (list == nullptr) return;
    for (int32_t id = kPremiereEntreeMenu; id <= kDerniereEntreeMenu; ++id) {
        ADMEntryRef entry = sADMList->FindEntry(list, id);
        if (entry != nullptr) sADMEntry->Enable(entry, enable);
    }
}
