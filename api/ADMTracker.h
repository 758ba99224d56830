/* The tracker record given to tracking procedures: one mouse or key event on an item. */
#ifndef TETRAX_API_ADMTRACKER_H
#define TETRAX_API_ADMTRACKER_H

#include "ASTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Actions. A press and hold sends kADMButtonDownAction, then kADMMouseMovedDownAction while held,
 * then kADMButtonUpAction at the release. */
#define kADMNoAction 0
#define kADMButtonDownAction 1
#define kADMButtonUpAction 2
#define kADMMouseMovedDownAction 3
#define kADMMouseMovedAction 4
#define kADMEnterAction 5
#define kADMLeaveAction 6

/* Modifier bits. */
#define kADMMenuKeyModifier 0x10 /* command */
#define kADMShiftKeyModifier 0x20
#define kADMOptionKeyModifier 0x40
#define kADMControlKeyModifier 0x80

#define kADMTrackerSuiteName "ADM Tracker Suite"
#define kADMTrackerSuiteVersion 2
typedef struct ADMTrackerSuite {
    int32_t (*GetAction)(ADMTrackerRef tracker);
    uint32_t (*GetModifiers)(ADMTrackerRef tracker);
    ASBoolean (*TestModifier)(ADMTrackerRef tracker, uint32_t modifier);
    /* Mouse position in the item's dialog coordinates. */
    void (*GetPoint)(ADMTrackerRef tracker, ASPoint* point);
} ADMTrackerSuite;

#ifdef __cplusplus
}
#endif

#endif
