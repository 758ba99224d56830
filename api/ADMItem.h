/* Dialog items: creation, procedures, values and display settings. Every operation checks its
 * handle; a stale item makes getters answer 0/false/null and setters do nothing (logged). */
#ifndef TETRAX_API_ADMITEM_H
#define TETRAX_API_ADMITEM_H

#include "ASTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Item types. */
#define kADMPictureStaticType "ADM Picture Static Type"
#define kADMPicturePushButtonType "ADM Picture Push Button Type"
#define kADMPictureRadioButtonType "ADM Picture Radio Button Type"
#define kADMSpinEditType "ADM Spin Edit Type"
#define kADMSliderType "ADM Slider Type"
#define kADMTextStaticType "ADM Text Static Type"
#define kADMTextStaticMultiLineType "ADM Text Static Multi Line Type"
#define kADMTextPushButtonType "ADM Text Push Button Type"
#define kADMTextCheckBoxType "ADM Text Check Box Type"
#define kADMPopupListType "ADM Popup List Type"
#define kADMPopupMenuType "ADM Popup Menu Type" /* the palette's flyout menu */

/* Units of numeric items: values cross the interface in points, the item shows the unit. A value
 * typed with a unit of length ("5 cm", "35 mm", "1 in", "10 pt") is converted to points, except in
 * a plain item, which refuses it. */
#define kADMNoUnits 0 /* plain number: typed as it stands, a unit refused */
#define kADMPointUnits \
    1 /* points shown as a plain number (also degrees, on a slider); a
                                * typed value beyond kAIPasteboardLimit is refused, steps stop there */
#define kADMInchUnits 2
#define kADMMillimeterUnits 3
#define kADMCentimeterUnits 4 /* shown as "1,76 cm": value * 2.54 / 72, decimal comma */

/* Justification. */
#define kADMLeftJustify 0
#define kADMCenterJustify 1
#define kADMRightJustify 2

/* Fonts. */
#define kADMDefaultFont 0
#define kADMDialogFont 1
#define kADMPaletteFont 2
#define kADMItalicDialogFont 3
#define kADMItalicPaletteFont 4
#define kADMBoldDialogFont 5
#define kADMBoldPaletteFont 6
#define kADMFixedWidthFont 7
#define kADMPaletteSmallFont 13

typedef ASErr (*ADMItemInitProc)(ADMItemRef item);
typedef void (*ADMItemDrawProc)(ADMItemRef item, ADMDrawerRef drawer);
typedef ASBoolean (*ADMItemTrackProc)(ADMItemRef item, ADMTrackerRef tracker);
typedef void (*ADMItemNotifyProc)(ADMItemRef item, ADMNotifierRef notifier);

#define kADMItemSuiteName "ADM Item Suite"
#define kADMItemSuiteVersion 7
typedef struct ADMItemSuite {
    /* New item, enabled and shown. Null for an unknown type. Two items may share an ID (a dialog
     * whose version line and default button are both item 1); GetItem finds the first. */
    ADMItemRef (*Create)(ADMDialogRef dialog, int32_t itemID, const char* itemType, const ASRect* boundsRect,
                         ADMItemInitProc initProc, ADMUserData userData, int32_t options);
    ADMDialogRef (*GetDialog)(ADMItemRef item);
    int32_t (*GetID)(ADMItemRef item);

    /* A null procedure restores the host's default. */
    void (*SetNotifyProc)(ADMItemRef item, ADMItemNotifyProc notifyProc);
    void (*SetDrawProc)(ADMItemRef item, ADMItemDrawProc drawProc);
    void (*SetTrackProc)(ADMItemRef item, ADMItemTrackProc trackProc);
    /* The host's default handling: DefaultNotify ends a modal dialog for items 1 and 2; DefaultTrack
     * gives buttons their pressed look and answers whether tracking goes on. */
    void (*DefaultNotify)(ADMItemRef item, ADMNotifierRef notifier);
    ASBoolean (*DefaultTrack)(ADMItemRef item, ADMTrackerRef tracker);
    void (*DefaultDraw)(ADMItemRef item, ADMDrawerRef drawer);

    void (*SetTipString)(ADMItemRef item, const char* tip);
    void (*EnableTip)(ADMItemRef item, ASBoolean enable);
    void (*SetPictureID)(ADMItemRef item, int32_t pictureID);
    void (*SetSelectedPictureID)(ADMItemRef item, int32_t pictureID); /* the pressed picture */

    void (*SetBooleanValue)(ADMItemRef item, ASBoolean value);
    ASBoolean (*GetBooleanValue)(ADMItemRef item);
    void (*SetIntegerValue)(ADMItemRef item, int32_t value);
    int32_t (*GetIntegerValue)(ADMItemRef item);
    /* Values in points for unit items. Non-finite values are refused (logged). */
    void (*SetFloatValue)(ADMItemRef item, AIReal value);
    AIReal (*GetFloatValue)(ADMItemRef item);
    void (*SetMinFloatValue)(ADMItemRef item, AIReal value);
    void (*SetMaxFloatValue)(ADMItemRef item, AIReal value);
    void (*SetSmallIncrement)(ADMItemRef item, AIReal increment);
    void (*SetLargeIncrement)(ADMItemRef item, AIReal increment);
    void (*SetPrecision)(ADMItemRef item, int32_t decimals);
    void (*SetUnits)(ADMItemRef item, int32_t units);
    void (*SetJustify)(ADMItemRef item, int32_t justify);
    void (*SetFont)(ADMItemRef item, int32_t font);
    /* Text (Mac Roman). For numeric items the text is the shown value. */
    void (*SetText)(ADMItemRef item, const char* text);
    /* Copies at most maxLength-1 bytes and terminates; returns the full length. */
    int32_t (*GetText)(ADMItemRef item, char* text, int32_t maxLength);

    void (*Enable)(ADMItemRef item, ASBoolean enable);
    ASBoolean (*IsEnabled)(ADMItemRef item);
    void (*Show)(ADMItemRef item, ASBoolean show);
    ASBoolean (*IsVisible)(ADMItemRef item);
    /* Moves the item's top-left corner to (h, v) in dialog coordinates, keeping its size. */
    void (*Move)(ADMItemRef item, int32_t h, int32_t v);
    void (*GetBoundsRect)(ADMItemRef item, ASRect* boundsRect);
    /* Keyboard focus (the active item of its dialog). */
    void (*Activate)(ADMItemRef item, ASBoolean activate);
    /* Selects the item's whole text (for the next typing to replace it). */
    void (*SelectAll)(ADMItemRef item);
    /* Redraw later (at idle) / now. */
    void (*Invalidate)(ADMItemRef item);
    void (*Update)(ADMItemRef item);
    /* The item's entry list (popup lists and the palette menu); null for other items. */
    ADMListRef (*GetList)(ADMItemRef item);
} ADMItemSuite;

#ifdef __cplusplus
}
#endif

#endif
