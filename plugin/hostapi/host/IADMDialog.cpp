// IADMDialog: the host dialog operations the plug-in uses on a dialog reference.
#include "IADMDialog.h"

#include "TetraxSuites.h"

SPPluginRef IADMDialog::GetPluginRef() const { return sADMDialog->GetPluginRef(fDialog); }

bool IADMDialog::IsVisible() const { return sADMDialog->IsVisible(fDialog) != 0; }

void IADMDialog::Show(bool show) const { sADMDialog->Show(fDialog, show); }

void IADMDialog::SetIcon(bool which, ADMIconRef icon) const { sADMDialog->SetIcon(fDialog, which, icon); }
