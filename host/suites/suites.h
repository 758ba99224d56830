// Registration of every suite table the host supplies, one function per suite family
// (host/suites/<family>.cpp). build_models calls them all.
#pragma once

struct SPBasicSuite;

namespace host {
class SuiteRegistry;

// The basic suite of every message header (basic.cpp): AcquireSuite/ReleaseSuite over the registry.
SPBasicSuite* basic_suite();

void register_sp_suites(SuiteRegistry&);      // SP Access, SP Plug-ins (sp.cpp)
void register_notifier_suite(SuiteRegistry&); // AI Notifier (notifier.cpp)
void register_context_suite(SuiteRegistry&);  // AI Context (context.cpp)
void register_menu_suite(SuiteRegistry&);     // AI Menu (menu.cpp)
void register_tool_suite(SuiteRegistry&);     // AI Tool (tool.cpp)
void register_url_suite(SuiteRegistry&);      // AI URL (url.cpp)
void register_unused_suites(SuiteRegistry&);  // empty tables, ATE included (unused.cpp)

void register_art_suite(SuiteRegistry&);        // AI Art (art.cpp)
void register_path_suite(SuiteRegistry&);       // AI Path (path.cpp)
void register_layer_suite(SuiteRegistry&);      // AI Layer (layer.cpp)
void register_transform_suite(SuiteRegistry&);  // AI Transform Art (transform.cpp)
void register_realmath_suite(SuiteRegistry&);   // AI Real Math (realmath.cpp)
void register_unicode_suite(SuiteRegistry&);    // AI Unicode String (unicode.cpp)
void register_preference_suite(SuiteRegistry&); // AI Preference (preference.cpp)
void register_view_suite(SuiteRegistry&);       // AI Document View (view.cpp)
void register_annotator_suites(SuiteRegistry&); // AI Annotator, AI Annotator Drawer (annotator.cpp)
void register_aslib_suite(SuiteRegistry&);      // AS Lib (aslib.cpp)

void register_adm_basic_suite(SuiteRegistry&);   // ADM Basic 10 and 11 (adm_basic.cpp)
void register_adm_dialog_suites(SuiteRegistry&); // ADM Dialog, Dialog Group (adm_dialog.cpp)
void register_adm_item_suites(SuiteRegistry&);   // ADM Item, List, Entry (adm_item.cpp)
void register_adm_misc_suites(SuiteRegistry&);   // ADM Notifier, Tracker, Icon 1 and 2, Drawer (adm_misc.cpp)

} // namespace host
