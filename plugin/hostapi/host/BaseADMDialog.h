// Binds a host dialog to an object: the host's procedures reach the object's virtual operations
// through the dialog's user data.
#pragma once

#include "IADMDialog.h"
#include "IADMDrawer.h"
#include "IADMNotifier.h"
#include "IADMTracker.h"

class BaseADMDialog : public IADMDialog {
public:
    BaseADMDialog();

    // Slot order: Init, Draw, Track, Notify, Destroy, the destructors, Create, Modal, PopupModal.
    virtual ASErr Init();
    virtual void Draw(IADMDrawer drawer);
    virtual bool Track(IADMTracker tracker);
    virtual void Notify(IADMNotifier notifier);
    virtual void Destroy();
    virtual ~BaseADMDialog();
    virtual ADMDialogRef Create(SPPluginRef pluginRef, const char* name, int32_t dialogID, int32_t style,
                                int32_t options = 0);
    virtual int32_t Modal(SPPluginRef pluginRef, const char* name, int32_t dialogID,
                          int32_t style = kADMModalDialogStyle, int32_t options = 0);
    virtual int32_t PopupModal(SPPluginRef pluginRef, const char* name, int32_t dialogID, int32_t options = 0);

    IADMDialog GetDialog() const { return IADMDialog(fDialog); }

    // The procedures the host calls.
    static ASErr InitProc(ADMDialogRef dialog);
    static void DrawProc(ADMDialogRef dialog, ADMDrawerRef drawer);
    static ASBoolean TrackProc(ADMDialogRef dialog, ADMTrackerRef tracker);
    static void NotifyProc(ADMDialogRef dialog, ADMNotifierRef notifier);
    static void DestroyProc(ADMDialogRef dialog);

protected:
    bool fIsModal;
};
