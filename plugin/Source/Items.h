// Small helpers over dialog items, shared by the panel, its dialogs and the tool.
#pragma once

#include "TetraxGlobals.h"
#include "TetraxSuites.h"

namespace items {

// The item of a dialog by ID; null when the dialog or the item does not exist (22 and 29 do not).
inline ADMItemRef Item(ADMDialogRef dialog, int32_t id) {
    return dialog != nullptr ? sADMDialog->GetItem(dialog, id) : nullptr;
}
inline ADMItemRef ItemPanneau(int32_t id) { return Item(PaletteFlo, id); }

// Writes a value into a panel field; the panel may not exist yet (start-up) or any more (shut-down),
// and the figure code runs anyway.
inline void EcritChamp(int32_t id, AIReal value) {
    if (ADMItemRef item = ItemPanneau(id)) sADMItem->SetFloatValue(item, value);
}

inline ADMItemRef CreeItem(ADMDialogRef dialog, int32_t id, const char* type, ASRect rect) {
    return sADMItem->Create(dialog, id, type, &rect, nullptr, nullptr, 0);
}

// The user changed the item's value: the notification every edit procedure acts on.
inline bool Modifie(ADMNotifierRef notifier) {
    return sADMNotifier->IsNotifierType(notifier, kADMUserChangedNotifier) != 0;
}

} // namespace items
