/* Host menus: groups (named places in the menus) and items. Caller "AI Menu": selector "AI Go" when
 * the user chooses an item, "AI Update" before a menu opens, for items added with the update option. */
#ifndef TETRAX_API_AIMENU_H
#define TETRAX_API_AIMENU_H

#include "SPBasic.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Groups of the host, by name (Mac Roman). */
#define kAboutMenuGroup "About"
#define kToolPalettesMenuGroup "Tool Palettes"

/* Item options. */
#define kMenuItemNoOptions 0
#define kMenuItemWantsUpdateOption 1 /* the plug-in gets "AI Update" for this item */
/* Group options. */
#define kMenuGroupNoOptions 0
#define kMenuGroupSubMenuOption 1 /* the new group appears as a submenu of its item */

typedef struct AIMenuMessage {
    SPMessageData d;
    AIMenuItemHandle menuItem;
} AIMenuMessage;

/* Description of an item to add: the group that receives it and its text (the caller keeps
 * ownership of the string). */
typedef struct AIAddMenuItemData {
    const char* groupName;
    AIUnicodeStringHandle itemText;
} AIAddMenuItemData;

#define kAIMenuSuiteName "AI Menu Suite"
#define kAIMenuSuiteVersion 1009
typedef struct AIMenuSuite {
    /* Add an item to data->groupName (kNotFoundErr for an unknown group). name is the item's
     * internal name and may be null. */
    ASErr (*AddMenuItem)(SPPluginRef plugin, const char* name, const AIAddMenuItemData* data, uint32_t options,
                         AIMenuItemHandle* menuItem);
    /* Create a group named name whose entries appear in the submenu of menuItem. */
    ASErr (*AddMenuGroupAsSubMenu)(const char* name, uint32_t options, AIMenuItemHandle menuItem, AIMenuGroup* group);
    ASErr (*CountMenuGroups)(int32_t* count);
    /* index from 0; kOutOfRangeErr beyond the count. */
    ASErr (*GetNthMenuGroup)(int32_t index, AIMenuGroup* group);
    /* *name is Mac Roman, owned by the host, valid while the group exists. */
    ASErr (*GetMenuGroupName)(AIMenuGroup group, const char** name);
    ASErr (*SetItemText)(AIMenuItemHandle menuItem, AIUnicodeStringHandle text);
} AIMenuSuite;

#ifdef __cplusplus
}
#endif

#endif
