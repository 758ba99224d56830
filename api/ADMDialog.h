/* Dialogs: modeless palettes and modal dialogs, their procedures and their items. The host calls the
 * procedures directly (not through PluginMain), on the host thread. */
#ifndef TETRAX_API_ADMDIALOG_H
#define TETRAX_API_ADMDIALOG_H

#include "ASTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Dialog styles. */
#define kADMModalDialogStyle 0
#define kADMAlertDialogStyle 1
#define kADMFloatingDialogStyle 2
#define kADMTabbedFloatingDialogStyle 3 /* dockable palette with a flyout menu (item kADMMenuItemID) */
#define kADMPopupDialogStyle 4

/* Reserved item IDs of every dialog. */
#define kADMDefaultItemID 1 /* OK: its default notification ends a modal dialog with result 1 */
#define kADMCancelItemID 2  /* Annuler: ends a modal dialog with result 2 */
#define kADMMenuItemID (-5) /* the palette's flyout menu (style 3 only); its list holds the entries */

typedef ASErr (*ADMDialogInitProc)(ADMDialogRef dialog);
typedef void (*ADMDialogDrawProc)(ADMDialogRef dialog, ADMDrawerRef drawer);
typedef ASBoolean (*ADMDialogTrackProc)(ADMDialogRef dialog, ADMTrackerRef tracker);
typedef void (*ADMDialogNotifyProc)(ADMDialogRef dialog, ADMNotifierRef notifier);
typedef void (*ADMDialogDestroyProc)(ADMDialogRef dialog);

#define kADMDialogSuiteName "ADM Dialog Suite"
#define kADMDialogSuiteVersion 10
typedef struct ADMDialogSuite {
    /* Modeless dialog: builds it, calls initProc (user data already set) and returns it, hidden
     * unless initProc shows it. Null when initProc fails (the dialog is then destroyed). */
    ADMDialogRef (*Create)(SPPluginRef plugin, const char* name, int32_t dialogID, int32_t style,
                           ADMDialogInitProc initProc, ADMUserData userData, int32_t options);
    /* Modal dialog: builds it, calls initProc, shows it and runs a nested event loop until an item's
     * default notification (or EndModal) ends it; the dialog is then destroyed (destroy procedure
     * called) and its result returned: the ending item's ID. -1 when initProc fails. */
    int32_t (*Modal)(SPPluginRef plugin, const char* name, int32_t dialogID, int32_t style, ADMDialogInitProc initProc,
                     ADMUserData userData, int32_t options);
    /* As Modal, placed at the mouse, without a style. */
    int32_t (*PopupModal)(SPPluginRef plugin, const char* name, int32_t dialogID, ADMDialogInitProc initProc,
                          ADMUserData userData, int32_t options);
    /* Ends a running modal dialog with a result. */
    void (*EndModal)(ADMDialogRef dialog, int32_t result, ASBoolean cancelling);
    /* Calls the destroy procedure, then removes the dialog and its items. */
    void (*Destroy)(ADMDialogRef dialog);

    void (*SetUserData)(ADMDialogRef dialog, ADMUserData userData);
    ADMUserData (*GetUserData)(ADMDialogRef dialog);
    SPPluginRef (*GetPluginRef)(ADMDialogRef dialog);

    /* A null procedure restores the host's default. */
    void (*SetDrawProc)(ADMDialogRef dialog, ADMDialogDrawProc drawProc);
    void (*SetTrackProc)(ADMDialogRef dialog, ADMDialogTrackProc trackProc);
    void (*SetNotifyProc)(ADMDialogRef dialog, ADMDialogNotifyProc notifyProc);
    void (*SetDestroyProc)(ADMDialogRef dialog, ADMDialogDestroyProc destroyProc);
    /* The host's own handling, for procedures that extend it. */
    void (*DefaultDraw)(ADMDialogRef dialog, ADMDrawerRef drawer);
    ASBoolean (*DefaultTrack)(ADMDialogRef dialog, ADMTrackerRef tracker);
    void (*DefaultNotify)(ADMDialogRef dialog, ADMNotifierRef notifier);

    ASBoolean (*IsVisible)(ADMDialogRef dialog);
    void (*Show)(ADMDialogRef dialog, ASBoolean show);
    /* Two icons of a palette: which = false for the normal state, true for the other. */
    void (*SetIcon)(ADMDialogRef dialog, ASBoolean which, ADMIconRef icon);
    /* Title (Mac Roman). */
    void (*SetText)(ADMDialogRef dialog, const char* text);
    /* Item by ID; null when the dialog has none (no error otherwise). */
    ADMItemRef (*GetItem)(ADMDialogRef dialog, int32_t itemID);

    /* Content rectangle: top and left are 0, bottom and right the size. SetLocalRect resizes. */
    void (*GetLocalRect)(ADMDialogRef dialog, ASRect* localRect);
    void (*SetLocalRect)(ADMDialogRef dialog, const ASRect* localRect);
    /* Place and size on the screen. */
    void (*GetBoundsRect)(ADMDialogRef dialog, ASRect* boundsRect);
    void (*SetBoundsRect)(ADMDialogRef dialog, const ASRect* boundsRect);

    /* Redraw later (at idle) / now. */
    void (*Invalidate)(ADMDialogRef dialog);
    void (*Update)(ADMDialogRef dialog);
    /* Sends the dialog's notify procedure a notification of that type (e.g. kADMCloseHitNotifier),
     * as if the user had caused it; its default handling is the host's. */
    void (*SendNotify)(ADMDialogRef dialog, const char* notifierType);
} ADMDialogSuite;

#ifdef __cplusplus
}
#endif

#endif
