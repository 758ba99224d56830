// The host's suites as the plug-in holds them: one global per suite, filled by Suites from the
// tables of TetraxSuites.cpp and valid while the suites are held.
#pragma once

#include "ADMBasic.h"
#include "ADMDialog.h"
#include "ADMDialogGroup.h"
#include "ADMDrawer.h"
#include "ADMEntry.h"
#include "ADMIcon.h"
#include "ADMItem.h"
#include "ADMList.h"
#include "ADMNotifier.h"
#include "ADMTracker.h"
#include "AIAnnotator.h"
#include "AIArt.h"
#include "AIContext.h"
#include "AIDocumentView.h"
#include "AILayer.h"
#include "AIMenu.h"
#include "AINotifier.h"
#include "AIPath.h"
#include "AIPreference.h"
#include "AIRealMath.h"
#include "AITool.h"
#include "AITransformArt.h"
#include "AIURL.h"
#include "AIUnicodeString.h"
#include "ASLib.h"
#include "SPBasic.h"
#include "SPSuites.h"
#include "UnusedSuites.h"

extern "C" {
// Declared with C linkage, as in its definition; the two must agree or the link fails. It is not
// filled from the tables, unlike the pointers below.
extern SPBasicSuite* sSPBasic;
}

// The five suites of gBasicSuites. They are acquired before the rest and also released before
// them, so shut-down code must not count on them while the other suites are still held.
extern SPAccessSuite* sSPAccess;
extern SPPluginsSuite* sSPPlugins;
extern AINotifierSuite* sAINotifier;
extern AIAppContextSuite* sAIAppContext;
extern ADMBasicSuite* sADMBasic;

// The suites of gImportSuites, in the order of its rows. A type changed here must be changed in
// the definition too.
extern AIMenuSuite* sAIMenu;
extern ASLibSuite* sASLib;
extern AIPreferenceSuite* sAIPreference;
// Pointers of type SPEmptySuite are held but give no access to the functions of their suite; use
// one only after giving it its real type.
extern SPEmptySuite* sAIMatchingArt;
extern AIRealMathSuite* sAIRealMath;
extern AIArtSuite* sAIArt;
extern AIPathSuite* sAIPath;
extern AIToolSuite* sAITool;
extern AITransformArtSuite* sAITransformArt;
extern AIUnicodeStringSuite* sAIUnicodeString;
extern SPEmptySuite* sSPBlocks;
extern ADMDialogGroupSuite* sADMDialogGroup;
extern ADMDialogSuite* sADMDialog;
extern ADMItemSuite* sADMItem;
extern ADMListSuite* sADMList;
extern ADMNotifierSuite* sADMNotifier;
extern ADMEntrySuite* sADMEntry;
extern ADMTrackerSuite* sADMTracker;
extern ADMIconSuite* sADMIcon;
// Same suite name as sADMIcon, acquired at another version.
extern ADMIconSuite* sADMIcon2;
extern ADMDrawerSuite* sADMDrawer;
extern SPEmptySuite* sAIHitTest;
extern AIURLSuite* sAIURL;
extern SPEmptySuite* sAIFont;
extern AILayerSuite* sAILayer;
extern SPEmptySuite* sAIRealBezier;
extern AIDocumentViewSuite* sAIDocumentView;
extern SPEmptySuite* sAIDocument;
extern SPEmptySuite* sAIMdMemory;
extern SPEmptySuite* sAITag;
extern SPEmptySuite* sAIRuntime;
extern SPEmptySuite* sAIPathStyle;
extern SPEmptySuite* sAITextFrame;
extern SPEmptySuite* sAIATEPaint;
extern SPEmptySuite* sAIArtConverter;
extern AIAnnotatorSuite* sAIAnnotator;
extern AIAnnotatorDrawerSuite* sAIAnnotatorDrawer;
extern SPEmptySuite* sAICursorSnap;
extern SPEmptySuite* sAIPlugin;
extern SPEmptySuite* sAIGroup;
extern SPEmptySuite* sAIRandom;
// The 86 text-engine suites, in the order of TX_ATE_SUITES.
extern SPEmptySuite* sATESuites[86];
