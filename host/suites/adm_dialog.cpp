// "ADM Dialog Suite" 10 and "ADM Dialog Group Suite" 1: trampolines over the dialog manager.
#include "ADMDialog.h"
#include "ADMDialogGroup.h"

#include "adm/dialog_manager.h"
#include "core/host.h"
#include "suites/call.h"
#include "suites/suites.h"

namespace host {
namespace {

// Lets plug-ins create, run, change and query dialogs and their group placement, by turning each
// suite call into an operation on the dialog manager. Most functions go through on_dialog, which
// resolves the handle and runs the body only on a live dialog; those that create a dialog have no
// handle to resolve and use call_value directly. Procs, user data and group fields are written
// straight into the AdmDialog, while size, place, title, visibility and modality go through the
// manager. The two group functions return error codes, so they check the handle themselves. Two
// constant tables expose it all to the registry.
constexpr const char* kSuite = kADMDialogSuiteName;

// Looked up at each use rather than kept, so it follows the current host. A current host with a
// dialog manager is a precondition, as the pointer is not tested.
DialogManager& adm() { return *current().adm; }
// Returns null when the handle does not resolve. The ref itself only picks the message, telling a
// null handle from one that no longer names a dialog.
AdmDialog* checked(Call& c, ADMDialogRef ref) {
    return c.check(adm().dialog(ref), ref ? "stale or foreign dialog handle" : "null dialog handle");
}

// One operation on a dialog: the armed fault, the handle check, then f(dialog, call); fallback when
// either stops it.
template <class R, class F> R on_dialog(const char* op, ADMDialogRef ref, R fallback, F&& f) {
    // R comes from the fallback argument and f's result is cast to it: ASBoolean{false} in
    // IsVisible turns the dialog's flag into an ASBoolean. The fallback's type therefore has to be
    // the one the suite function returns.
    return call_value(kSuite, op, fallback, [&](Call& c) -> R {
        AdmDialog* d = checked(c, ref);
        return d ? static_cast<R>(f(*d, c)) : fallback;
    });
}
template <class F> void on_dialog(const char* op, ADMDialogRef ref, F&& f) {
    // This overload is picked by having no fallback argument. When the check fails, f is skipped
    // and the caller gets no sign of it.
    call_void(kSuite, op, [&](Call& c) {
        if (AdmDialog* d = checked(c, ref)) f(*d, c);
    });
}

ADMDialogRef Create(SPPluginRef plugin, const char* name, int32_t dialogID, int32_t style, ADMDialogInitProc initProc,
                    ADMUserData userData, int32_t options) {
    // There is no dialog to check yet, so this bypasses on_dialog; a stopped call gives a null
    // handle.
    return call_value(kSuite, "Create", ADMDialogRef{},
                      [&](Call&) { return adm().create(plugin, name, dialogID, style, initProc, userData, options); });
}

int32_t Modal(SPPluginRef plugin, const char* name, int32_t dialogID, int32_t style, ADMDialogInitProc initProc,
              ADMUserData userData, int32_t options) {
    // -1 is returned when the call is stopped before the dialog runs; otherwise the result is the
    // manager's.
    return call_value(kSuite, "Modal", -1,
                      [&](Call&) { return adm().modal(plugin, name, dialogID, style, initProc, userData, options); });
}

int32_t PopupModal(SPPluginRef plugin, const char* name, int32_t dialogID, ADMDialogInitProc initProc,
                   ADMUserData userData, int32_t options) {
    return call_value(kSuite, "PopupModal", -1, [&](Call&) {
        // The same modal run as Modal, with the style fixed here since the caller has no style
        // argument.
        return adm().modal(plugin, name, dialogID, kADMPopupDialogStyle, initProc, userData, options);
    });
}

void EndModal(ADMDialogRef dialog, int32_t result, ASBoolean) {
    on_dialog("EndModal", dialog, [&](AdmDialog& d, Call& c) {
        // Only a dialog that is modal now can be ended. For any other the result is dropped and
        // misuse is reported. The last argument is unnamed and has no effect.
        if (!d.modal) c.misuse(kWrongPhaseErr, "la boîte de dialogue n'est pas modale en ce moment");
        else adm().end_modal(d, result);
    });
}

void Destroy(ADMDialogRef dialog) {
    // The manager is given the dialog's own handle rather than the reference, and nothing uses d
    // afterwards.
    on_dialog("Destroy", dialog, [&](AdmDialog& d, Call&) { adm().destroy(d.self); });
}

void SetUserData(ADMDialogRef dialog, ADMUserData userData) {
    on_dialog("SetUserData", dialog, [&](AdmDialog& d, Call&) { d.userData = userData; });
}

ADMUserData GetUserData(ADMDialogRef dialog) {
    return on_dialog("GetUserData", dialog, ADMUserData{}, [&](AdmDialog& d, Call&) { return d.userData; });
}

SPPluginRef GetPluginRef(ADMDialogRef dialog) {
    return on_dialog("GetPluginRef", dialog, SPPluginRef{}, [&](AdmDialog& d, Call&) { return d.plugin; });
}

void SetDrawProc(ADMDialogRef dialog, ADMDialogDrawProc proc) {
    on_dialog("SetDrawProc", dialog, [&](AdmDialog& d, Call&) {
        d.draw = proc;
        // A new drawing proc can change the picture, so the dialog is marked for redrawing. The
        // track, notify and destroy procs below change nothing on screen and leave the flag alone.
        d.invalid = true;
    });
}

void SetTrackProc(ADMDialogRef dialog, ADMDialogTrackProc proc) {
    on_dialog("SetTrackProc", dialog, [&](AdmDialog& d, Call&) { d.track = proc; });
}

void SetNotifyProc(ADMDialogRef dialog, ADMDialogNotifyProc proc) {
    on_dialog("SetNotifyProc", dialog, [&](AdmDialog& d, Call&) { d.notify = proc; });
}

void SetDestroyProc(ADMDialogRef dialog, ADMDialogDestroyProc proc) {
    on_dialog("SetDestroyProc", dialog, [&](AdmDialog& d, Call&) { d.destroy = proc; });
}

// The page draws the items from their model: the default drawing adds nothing to the display list.
void DefaultDraw(ADMDialogRef dialog, ADMDrawerRef drawer) {
    // The drawer is still looked up, so that one kept past its drawing call is reported.
    on_dialog("DefaultDraw", dialog,
              [&](AdmDialog&, Call& c) { c.check(adm().drawer(drawer), "drawer used outside its drawing call"); });
}

ASBoolean DefaultTrack(ADMDialogRef dialog, ADMTrackerRef tracker) {
    return on_dialog("DefaultTrack", dialog, ASBoolean{false}, [&](AdmDialog&, Call& c) {
        // No tracking is done here: the answer is true when both the dialog and the tracker are
        // live, and false otherwise.
        return c.check(adm().tracker(tracker), "tracker used outside its tracking call") != nullptr;
    });
}

void DefaultNotify(ADMDialogRef dialog, ADMNotifierRef notifier) {
    on_dialog("DefaultNotify", dialog, [&](AdmDialog&, Call& c) {
        // A null notifier is accepted without a report. There is no default action at the dialog's
        // level beyond this check.
        if (notifier) c.check(adm().notifier(notifier), "notifier used outside its notification");
    });
}

ASBoolean IsVisible(ADMDialogRef dialog) {
    return on_dialog("IsVisible", dialog, ASBoolean{false}, [&](AdmDialog& d, Call&) { return d.visible; });
}

void Show(ADMDialogRef dialog, ASBoolean show) {
    on_dialog("Show", dialog, [&](AdmDialog& d, Call&) { adm().show(d, show != 0); });
}

void SetIcon(ADMDialogRef dialog, ASBoolean which, ADMIconRef icon) {
    on_dialog("SetIcon", dialog, [&](AdmDialog& d, Call& c) {
        // A null icon skips the check and is passed on as null.
        if (icon) c.check(adm().icon(icon), "poignée d'icône périmée ou étrangère");
        adm().set_dialog_icon(d, which != 0, icon);
    });
}

void SetText(ADMDialogRef dialog, const char* text) {
    on_dialog("SetText", dialog, [&](AdmDialog& d, Call&) { adm().set_title(d, text); });
}

ADMItemRef GetItem(ADMDialogRef dialog, int32_t itemID) {
    return on_dialog("GetItem", dialog, ADMItemRef{}, [&](AdmDialog& d, Call&) { return adm().get_item(d, itemID); });
}

void GetLocalRect(ADMDialogRef dialog, ASRect* rect) {
    on_dialog("GetLocalRect", dialog, [&](AdmDialog& d, Call&) {
        // The order is top, left, bottom, right, with the origin at 0, 0: a dialog 300 wide and
        // 200 high gives {0, 0, 200, 300}. The rectangle is left untouched when the dialog handle
        // fails.
        if (rect) *rect = ASRect{0, 0, d.height, d.width};
    });
}

void SetLocalRect(ADMDialogRef dialog, const ASRect* rect) {
    on_dialog("SetLocalRect", dialog, [&](AdmDialog& d, Call& c) {
        // Only the differences count, not the position: {10, 20, 110, 220} asks for a width of 200
        // and a height of 100, and the dialog stays where it is.
        if (!rect) c.misuse(kBadParameterErr, "rectangle nul");
        else adm().set_size(d, rect->right - rect->left, rect->bottom - rect->top);
    });
}

void GetBoundsRect(ADMDialogRef dialog, ASRect* rect) {
    on_dialog("GetBoundsRect", dialog, [&](AdmDialog& d, Call&) {
        if (rect) *rect = d.bounds();
    });
}

void SetBoundsRect(ADMDialogRef dialog, const ASRect* rect) {
    on_dialog("SetBoundsRect", dialog, [&](AdmDialog& d, Call& c) {
        // The cast keeps the lambda's return type void while leaving before rect is read.
        if (!rect) return (void)c.misuse(kBadParameterErr, "rectangle nul");
        // Mind the argument orders: set_place takes top then left, set_size takes width then
        // height. {10, 20, 110, 220} puts the dialog at top 10, left 20, with a size of 200 by
        // 100.
        adm().set_place(d, rect->top, rect->left);
        adm().set_size(d, rect->right - rect->left, rect->bottom - rect->top);
    });
}

void Invalidate(ADMDialogRef dialog) {
    on_dialog("Invalidate", dialog, [&](AdmDialog& d, Call&) { adm().invalidate(d); });
}

void Update(ADMDialogRef dialog) {
    on_dialog("Update", dialog, [&](AdmDialog& d, Call&) { adm().update(d); });
}

void SendNotify(ADMDialogRef dialog, const char* notifierType) {
    on_dialog("SendNotify", dialog, [&](AdmDialog& d, Call& c) {
        // Stopped here so that the manager is never handed a null type by this function.
        if (!notifierType) c.misuse(kBadParameterErr, "type de notification nul");
        else adm().send_notify(d, notifierType);
    });
}

// The entries are matched by position with the suite's struct. Several share a signature, such as
// Destroy, Invalidate and Update, so swapping them would still compile and call the wrong
// function.
const ADMDialogSuite kDialog = {
    &Create,        &Modal,         &PopupModal,    &EndModal,      &Destroy,        &SetUserData, &GetUserData,
    &GetPluginRef,  &SetDrawProc,   &SetTrackProc,  &SetNotifyProc, &SetDestroyProc, &DefaultDraw, &DefaultTrack,
    &DefaultNotify, &IsVisible,     &Show,          &SetIcon,       &SetText,        &GetItem,     &GetLocalRect,
    &SetLocalRect,  &GetBoundsRect, &SetBoundsRect, &Invalidate,    &Update,         &SendNotify,
};

// --- Dialog Group

constexpr const char* kGroup = kADMDialogGroupSuiteName;

ASErr GetDialogGroupInfo(ADMDialogRef dialog, const char** groupName, int32_t* positionCode) {
    return call(kGroup, "GetDialogGroupInfo", [&](Call& c) -> ASErr {
        AdmDialog* d = checked(c, dialog);
        // on_dialog has no way to return an error code for a bad handle, hence the explicit check.
        if (!d) return kBadHandleErr;
        // The pointer leads into the dialog's own string: it holds until the name is set again or
        // the dialog goes away, and a caller keeping it longer must copy it. Either output may be
        // null when it is not wanted.
        if (groupName) *groupName = d->groupName.c_str();
        if (positionCode) *positionCode = d->groupCode;
        return kNoErr;
    });
}

ASErr SetDialogGroupInfo(ADMDialogRef dialog, const char* groupName, int32_t positionCode) {
    return call(kGroup, "SetDialogGroupInfo", [&](Call& c) -> ASErr {
        AdmDialog* d = checked(c, dialog);
        if (!d) return kBadHandleErr;
        // A null name is stored as an empty one, and the dialog still counts as having a group.
        d->groupName = groupName ? groupName : "";
        d->groupCode = positionCode;
        d->hasGroup = true;
        // The fields were written directly, so the manager has to be told of the change.
        adm().touch(*d);
        return kNoErr;
    });
}

const ADMDialogGroupSuite kDialogGroup = {&GetDialogGroupInfo, &SetDialogGroupInfo};

} // namespace

void register_adm_dialog_suites(SuiteRegistry& registry) {
    // The registry is given the tables' addresses; they have static storage, so they last as long
    // as the program.
    registry.add(kADMDialogSuiteName, kADMDialogSuiteVersion, &kDialog);
    registry.add(kADMDialogGroupSuiteName, kADMDialogGroupSuiteVersion, &kDialogGroup);
}

} // namespace host
