/* Docking of palettes: a group name and a position code. */
#ifndef TETRAX_API_ADMDIALOGGROUP_H
#define TETRAX_API_ADMDIALOGGROUP_H

#include "ASTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kADMDialogGroupSuiteName "ADM Dialog Group Suite"
#define kADMDialogGroupSuiteVersion 1
typedef struct ADMDialogGroupSuite {
    /* *groupName is owned by the host, valid until the next change of the dialog's group. */
    ASErr (*GetDialogGroupInfo)(ADMDialogRef dialog, const char** groupName, int32_t* positionCode);
    ASErr (*SetDialogGroupInfo)(ADMDialogRef dialog, const char* groupName, int32_t positionCode);
} ADMDialogGroupSuite;

#ifdef __cplusplus
}
#endif

#endif
