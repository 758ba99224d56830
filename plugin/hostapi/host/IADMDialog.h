// Thin value wrapper around a host dialog reference.
#pragma once

#include "ADMDialog.h"

// Forwards calls to the host's dialog suite on a reference it does not own: copies share that
// reference, and no destructor here destroys the dialog.
class IADMDialog {
public:
    IADMDialog() : fDialog(nullptr) {}
    IADMDialog(ADMDialogRef dialog) : fDialog(dialog) {}
    operator ADMDialogRef() const { return fDialog; }
    ADMDialogRef GetDialogRef() const { return fDialog; }

    SPPluginRef GetPluginRef() const;
    bool IsVisible() const;
    void Show(bool show = true) const;
    void SetIcon(bool which, ADMIconRef icon) const;

protected:
    ADMDialogRef fDialog;
};
