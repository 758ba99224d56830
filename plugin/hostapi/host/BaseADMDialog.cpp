// BaseADMDialog: a host dialog bound to an object through the dialog's user data, so that the host's
// procedures reach the object's virtual operations. The procedures let no exception reach the host.
#include "BaseADMDialog.h"

#include "IAIUnicodeString.h"
#include "TetraxSuites.h"

namespace {

// The object whose Create is running. If its initialisation fails, the host destroys the dialog
// before Create returns: that object is still being constructed and must not be deleted then.
BaseADMDialog* sCreating = nullptr;

BaseADMDialog* ObjectOf(ADMDialogRef dialog) {
    // After the suites are released (shut-down, unload) no object can be reached any more.
    if (sADMDialog == nullptr || dialog == nullptr) return nullptr;
    return static_cast<BaseADMDialog*>(sADMDialog->GetUserData(dialog));
}

} // namespace

BaseADMDialog::BaseADMDialog() : IADMDialog(), fIsModal(false) {}

BaseADMDialog::~BaseADMDialog() {
    if (fDialog != nullptr && !fIsModal && sADMDialog != nullptr) {
        // Cleared first, so that destroying the dialog calls nothing of this half-destroyed object.
        sADMDialog->SetUserData(fDialog, nullptr);
        sADMDialog->SetDrawProc(fDialog, nullptr);
        sADMDialog->SetNotifyProc(fDialog, nullptr);
        sADMDialog->SetDestroyProc(fDialog, nullptr);
        sADMDialog->Destroy(fDialog);
        fDialog = nullptr;
    }
}

ASErr BaseADMDialog::Init() {
    sADMDialog->SetDrawProc(fDialog, DrawProc);
    sADMDialog->SetTrackProc(fDialog, TrackProc);
    sADMDialog->SetNotifyProc(fDialog, NotifyProc);
    sADMDialog->SetDestroyProc(fDialog, DestroyProc);
    return kNoErr;
}

void BaseADMDialog::Draw(IADMDrawer drawer) { sADMDialog->DefaultDraw(fDialog, drawer); }

bool BaseADMDialog::Track(IADMTracker tracker) { return sADMDialog->DefaultTrack(fDialog, tracker) != 0; }

void BaseADMDialog::Notify(IADMNotifier notifier) { sADMDialog->DefaultNotify(fDialog, notifier); }

void BaseADMDialog::Destroy() {}

ADMDialogRef BaseADMDialog::Create(SPPluginRef pluginRef, const char* name, int32_t dialogID, int32_t style,
                                   int32_t options) {
    BaseADMDialog* outer = sCreating;
    sCreating = this;
    fDialog = sADMDialog->Create(pluginRef, name, dialogID, style, InitProc, this, options);
    sCreating = outer;
    return fDialog;
}

// The caller owns a modal object: the run ends with the dialog destroyed and the object alive.
int32_t BaseADMDialog::Modal(SPPluginRef pluginRef, const char* name, int32_t dialogID, int32_t style,
                             int32_t options) {
    fIsModal = true;
    return sADMDialog->Modal(pluginRef, name, dialogID, style, InitProc, this, options);
}

int32_t BaseADMDialog::PopupModal(SPPluginRef pluginRef, const char* name, int32_t dialogID, int32_t options) {
    fIsModal = true;
    return sADMDialog->PopupModal(pluginRef, name, dialogID, InitProc, this, options);
}

ASErr BaseADMDialog::InitProc(ADMDialogRef dialog) {
    try {
        BaseADMDialog* object = ObjectOf(dialog);
        if (object == nullptr) return kBadParameterErr;
        object->fDialog = dialog;
        return object->Init();
    } catch (const ai::Error& error) {
        return static_cast<ASErr>(static_cast<long>(error));
    } catch (...) {
        return kCantHappenErr;
    }
}

void BaseADMDialog::DrawProc(ADMDialogRef dialog, ADMDrawerRef drawer) {
    try {
        BaseADMDialog* object = ObjectOf(dialog);
        if (object != nullptr && object->fDialog == dialog) object->Draw(IADMDrawer(drawer));
    } catch (...) {
        // Nothing to report to: the host's drawing goes on without this dialog's part.
    }
}

ASBoolean BaseADMDialog::TrackProc(ADMDialogRef dialog, ADMTrackerRef tracker) {
    try {
        BaseADMDialog* object = ObjectOf(dialog);
        if (object != nullptr && object->fDialog == dialog) return object->Track(IADMTracker(tracker));
    } catch (...) {}
    return false;
}

void BaseADMDialog::NotifyProc(ADMDialogRef dialog, ADMNotifierRef notifier) {
    try {
        BaseADMDialog* object = ObjectOf(dialog);
        if (object != nullptr) object->Notify(IADMNotifier(notifier));
    } catch (...) {}
}

// The host is already destroying the dialog: a modeless object goes with it, but its destructor
// must not ask for the dialog's destruction a second time, hence the reference is cleared first.
void BaseADMDialog::DestroyProc(ADMDialogRef dialog) {
    BaseADMDialog* object = ObjectOf(dialog);
    if (object == nullptr) return;
    try {
        object->Destroy();
    } catch (...) {}
    object->fDialog = nullptr;
    if (object->fIsModal || object == sCreating) return;
    delete object;
}
