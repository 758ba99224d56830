// "ADM Dialog Suite" 10 and "ADM Dialog Group Suite" 1: trampolines over the dialog manager.
#include "ADMDialog.h"
#include "ADMDialogGroup.h"

#include "adm/dialog_manager.h"
#include "core/host.h"
#include "suites/suites.h"

namespace host {
namespace {

constexpr const char* kSuite = kADMDialogSuiteName;

DialogManager& adm() {
    return *current().adm;
}
bool faulted(const char* op) {
    return current().faults.check(kSuite, op) != kNoErr;
}

AdmDialog* checked(ADMDialogRef ref, const char* op, const char* suite = kSuite) {
    AdmDialog* d = adm().dialog(ref);
    if (!d) current().log.misuse(suite, op, ref ? "stale or foreign dialog handle" : "null dialog handle");
    return d;
}

ADMDialogRef Create(SPPluginRef plugin, const char* name, int32_t dialogID, int32_t style, ADMDialogInitProc initProc,
                    ADMUserData userData, int32_t options) {
    if (faulted("Create")) return nullptr;
    return adm().create(plugin, name, dialogID, style, initProc, userData, options);
}

int32_t Modal(SPPluginRef plugin, const char* name, int32_t dialogID, int32_t style, ADMDialogInitProc initProc,
              ADMUserData userData, int32_t options) {
    if (faulted("Modal")) return -1;
    return adm().modal(plugin, name, dialogID, style, initProc, userData, options);
}

int32_t PopupModal(SPPluginRef plugin, const char* name, int32_t dialogID, ADMDialogInitProc initProc,
                   ADMUserData userData, int32_t options) {
    if (faulted("PopupModal")) return -1;
    return adm().modal(plugin, name, dialogID, kADMPopupDialogStyle, initProc, userData, options);
}

void EndModal(ADMDialogRef dialog, int32_t result, ASBoolean) {
    if (faulted("EndModal")) return;
    AdmDialog* d = checked(dialog, "EndModal");
    if (!d) return;
    if (!d->modal) {
        current().log.misuse(kSuite, "EndModal", "the dialog is not running modally");
        return;
    }
    adm().end_modal(*d, result);
}

void Destroy(ADMDialogRef dialog) {
    if (faulted("Destroy")) return;
    if (AdmDialog* d = checked(dialog, "Destroy")) adm().destroy(d->self);
}

void SetUserData(ADMDialogRef dialog, ADMUserData userData) {
    if (faulted("SetUserData")) return;
    if (AdmDialog* d = checked(dialog, "SetUserData")) d->userData = userData;
}

ADMUserData GetUserData(ADMDialogRef dialog) {
    if (faulted("GetUserData")) return nullptr;
    AdmDialog* d = checked(dialog, "GetUserData");
    return d ? d->userData : nullptr;
}

SPPluginRef GetPluginRef(ADMDialogRef dialog) {
    if (faulted("GetPluginRef")) return nullptr;
    AdmDialog* d = checked(dialog, "GetPluginRef");
    return d ? d->plugin : nullptr;
}

void SetDrawProc(ADMDialogRef dialog, ADMDialogDrawProc proc) {
    if (faulted("SetDrawProc")) return;
    if (AdmDialog* d = checked(dialog, "SetDrawProc")) {
        d->draw = proc;
        d->invalid = true;
    }
}

void SetTrackProc(ADMDialogRef dialog, ADMDialogTrackProc proc) {
    if (faulted("SetTrackProc")) return;
    if (AdmDialog* d = checked(dialog, "SetTrackProc")) d->track = proc;
}

void SetNotifyProc(ADMDialogRef dialog, ADMDialogNotifyProc proc) {
    if (faulted("SetNotifyProc")) return;
    if (AdmDialog* d = checked(dialog, "SetNotifyProc")) d->notify = proc;
}

void SetDestroyProc(ADMDialogRef dialog, ADMDialogDestroyProc proc) {
    if (faulted("SetDestroyProc")) return;
    if (AdmDialog* d = checked(dialog, "SetDestroyProc")) d->destroy = proc;
}

// The page draws the items from their model: the default drawing adds nothing to the display list.
void DefaultDraw(ADMDialogRef dialog, ADMDrawerRef drawer) {
    if (faulted("DefaultDraw")) return;
    if (!checked(dialog, "DefaultDraw")) return;
    if (!adm().drawer(drawer)) current().log.misuse(kSuite, "DefaultDraw", "drawer used outside its drawing call");
}

ASBoolean DefaultTrack(ADMDialogRef dialog, ADMTrackerRef tracker) {
    if (faulted("DefaultTrack")) return false;
    if (!checked(dialog, "DefaultTrack")) return false;
    if (!adm().tracker(tracker)) {
        current().log.misuse(kSuite, "DefaultTrack", "tracker used outside its tracking call");
        return false;
    }
    return true;
}

void DefaultNotify(ADMDialogRef dialog, ADMNotifierRef notifier) {
    if (faulted("DefaultNotify")) return;
    if (!checked(dialog, "DefaultNotify")) return;
    if (notifier && !adm().notifier(notifier))
        current().log.misuse(kSuite, "DefaultNotify", "notifier used outside its notification");
}

ASBoolean IsVisible(ADMDialogRef dialog) {
    if (faulted("IsVisible")) return false;
    AdmDialog* d = checked(dialog, "IsVisible");
    return d && d->visible;
}

void Show(ADMDialogRef dialog, ASBoolean show) {
    if (faulted("Show")) return;
    if (AdmDialog* d = checked(dialog, "Show")) adm().show(*d, show != 0);
}

void SetIcon(ADMDialogRef dialog, ASBoolean which, ADMIconRef icon) {
    if (faulted("SetIcon")) return;
    AdmDialog* d = checked(dialog, "SetIcon");
    if (!d) return;
    if (icon && !adm().icon(icon)) current().log.misuse(kSuite, "SetIcon", "stale or foreign icon handle");
    adm().set_dialog_icon(*d, which != 0, icon);
}

void SetText(ADMDialogRef dialog, const char* text) {
    if (faulted("SetText")) return;
    if (AdmDialog* d = checked(dialog, "SetText")) adm().set_title(*d, text);
}

ADMItemRef GetItem(ADMDialogRef dialog, int32_t itemID) {
    if (faulted("GetItem")) return nullptr;
    AdmDialog* d = checked(dialog, "GetItem");
    return d ? adm().get_item(*d, itemID) : nullptr;
}

void GetLocalRect(ADMDialogRef dialog, ASRect* rect) {
    if (faulted("GetLocalRect")) return;
    AdmDialog* d = checked(dialog, "GetLocalRect");
    if (!d || !rect) return;
    *rect = ASRect{0, 0, d->height, d->width};
}

void SetLocalRect(ADMDialogRef dialog, const ASRect* rect) {
    if (faulted("SetLocalRect")) return;
    AdmDialog* d = checked(dialog, "SetLocalRect");
    if (!d) return;
    if (!rect) {
        current().log.misuse(kSuite, "SetLocalRect", "null rectangle");
        return;
    }
    adm().set_size(*d, rect->right - rect->left, rect->bottom - rect->top);
}

void GetBoundsRect(ADMDialogRef dialog, ASRect* rect) {
    if (faulted("GetBoundsRect")) return;
    AdmDialog* d = checked(dialog, "GetBoundsRect");
    if (!d || !rect) return;
    *rect = d->bounds();
}

void SetBoundsRect(ADMDialogRef dialog, const ASRect* rect) {
    if (faulted("SetBoundsRect")) return;
    AdmDialog* d = checked(dialog, "SetBoundsRect");
    if (!d) return;
    if (!rect) {
        current().log.misuse(kSuite, "SetBoundsRect", "null rectangle");
        return;
    }
    adm().set_place(*d, rect->top, rect->left);
    adm().set_size(*d, rect->right - rect->left, rect->bottom - rect->top);
}

void Invalidate(ADMDialogRef dialog) {
    if (faulted("Invalidate")) return;
    if (AdmDialog* d = checked(dialog, "Invalidate")) adm().invalidate(*d);
}

void Update(ADMDialogRef dialog) {
    if (faulted("Update")) return;
    if (AdmDialog* d = checked(dialog, "Update")) adm().update(*d);
}

void SendNotify(ADMDialogRef dialog, const char* notifierType) {
    if (faulted("SendNotify")) return;
    AdmDialog* d = checked(dialog, "SendNotify");
    if (!d) return;
    if (!notifierType) {
        current().log.misuse(kSuite, "SendNotify", "null notifier type");
        return;
    }
    adm().send_notify(*d, notifierType);
}

const ADMDialogSuite kDialog = {
    &Create,        &Modal,         &PopupModal,    &EndModal,      &Destroy,        &SetUserData, &GetUserData,
    &GetPluginRef,  &SetDrawProc,   &SetTrackProc,  &SetNotifyProc, &SetDestroyProc, &DefaultDraw, &DefaultTrack,
    &DefaultNotify, &IsVisible,     &Show,          &SetIcon,       &SetText,        &GetItem,     &GetLocalRect,
    &SetLocalRect,  &GetBoundsRect, &SetBoundsRect, &Invalidate,    &Update,        &SendNotify,
};

// --- Dialog Group

constexpr const char* kGroup = kADMDialogGroupSuiteName;

ASErr GetDialogGroupInfo(ADMDialogRef dialog, const char** groupName, int32_t* positionCode) {
    HOST_FAULT(kGroup, "GetDialogGroupInfo");
    AdmDialog* d = checked(dialog, "GetDialogGroupInfo", kGroup);
    if (!d) return kBadHandleErr;
    if (groupName) *groupName = d->groupName.c_str();
    if (positionCode) *positionCode = d->groupCode;
    return kNoErr;
}

ASErr SetDialogGroupInfo(ADMDialogRef dialog, const char* groupName, int32_t positionCode) {
    HOST_FAULT(kGroup, "SetDialogGroupInfo");
    AdmDialog* d = checked(dialog, "SetDialogGroupInfo", kGroup);
    if (!d) return kBadHandleErr;
    d->groupName = groupName ? groupName : "";
    d->groupCode = positionCode;
    d->hasGroup = true;
    adm().touch(*d);
    return kNoErr;
}

const ADMDialogGroupSuite kDialogGroup = {&GetDialogGroupInfo, &SetDialogGroupInfo};

} // namespace

void register_adm_dialog_suites(SuiteRegistry& registry) {
    registry.add(kADMDialogSuiteName, kADMDialogSuiteVersion, &kDialog);
    registry.add(kADMDialogGroupSuiteName, kADMDialogGroupSuiteVersion, &kDialogGroup);
}

} // namespace host
