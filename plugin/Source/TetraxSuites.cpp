// The suites the plug-in holds: one global per suite, and the tables that say in which order they are
// acquired. Every imported suite is required: a missing one stops the start-up.
#include "TetraxSuites.h"

#include "Suites.h"

extern "C" {
// C linkage keeps the name unmangled for code that refers to it as a C symbol. It has no row in
// the tables below, because it is the suite through which the others are acquired.
SPBasicSuite* sSPBasic = nullptr;
}

// These five are filled through gBasicSuites. Like every pointer here they start out null, and
// calling through one is valid only while its suite is held.
SPAccessSuite* sSPAccess = nullptr;
SPPluginsSuite* sSPPlugins = nullptr;
AINotifierSuite* sAINotifier = nullptr;
AIAppContextSuite* sAIAppContext = nullptr;
ADMBasicSuite* sADMBasic = nullptr;

// From here on the pointers are filled through gImportSuites, whose rows follow the order of these
// declarations. Acquisition follows the rows, not the declarations, so moving a line here changes
// nothing at run time.
AIMenuSuite* sAIMenu = nullptr;
ASLibSuite* sASLib = nullptr;
// Stores the settings when the preferences dialog is confirmed and again at shut-down, where
// SuitesAcquired is tested before it is used.
AIPreferenceSuite* sAIPreference = nullptr;
// Many suites share the type SPEmptySuite. To call one of them, its global needs the suite's real
// type; its table row can stay as it is, since TX_SLOT accepts a pointer of any type.
SPEmptySuite* sAIMatchingArt = nullptr;
AIRealMathSuite* sAIRealMath = nullptr;
AIArtSuite* sAIArt = nullptr;
AIPathSuite* sAIPath = nullptr;
AIToolSuite* sAITool = nullptr;
AITransformArtSuite* sAITransformArt = nullptr;
AIUnicodeStringSuite* sAIUnicodeString = nullptr;
SPEmptySuite* sSPBlocks = nullptr;
ADMDialogGroupSuite* sADMDialogGroup = nullptr;
// The plug-in's destructor compares this with null before it deletes the panel, so null has to
// mean that the suite is not held.
ADMDialogSuite* sADMDialog = nullptr;
ADMItemSuite* sADMItem = nullptr;
ADMListSuite* sADMList = nullptr;
ADMNotifierSuite* sADMNotifier = nullptr;
ADMEntrySuite* sADMEntry = nullptr;
ADMTrackerSuite* sADMTracker = nullptr;
ADMIconSuite* sADMIcon = nullptr;
// The same suite name as sADMIcon, acquired at a second version: two rows and two pointers, which
// must not be interchanged.
ADMIconSuite* sADMIcon2 = nullptr;
ADMDrawerSuite* sADMDrawer = nullptr;
SPEmptySuite* sAIHitTest = nullptr;
AIURLSuite* sAIURL = nullptr;
SPEmptySuite* sAIFont = nullptr;
AILayerSuite* sAILayer = nullptr;
SPEmptySuite* sAIRealBezier = nullptr;
AIDocumentViewSuite* sAIDocumentView = nullptr;
SPEmptySuite* sAIDocument = nullptr;
SPEmptySuite* sAIMdMemory = nullptr;
SPEmptySuite* sAITag = nullptr;
SPEmptySuite* sAIRuntime = nullptr;
SPEmptySuite* sAIPathStyle = nullptr;
SPEmptySuite* sAITextFrame = nullptr;
SPEmptySuite* sAIATEPaint = nullptr;
SPEmptySuite* sAIArtConverter = nullptr;
AIAnnotatorSuite* sAIAnnotator = nullptr;
AIAnnotatorDrawerSuite* sAIAnnotatorDrawer = nullptr;
SPEmptySuite* sAICursorSnap = nullptr;
SPEmptySuite* sAIPlugin = nullptr;
SPEmptySuite* sAIGroup = nullptr;
SPEmptySuite* sAIRandom = nullptr;
// One pointer for each row that TX_ATE_SUITES produces, addressed by row number. The size is
// repeated in the check at the end of the file and both must change together.
SPEmptySuite* sATESuites[86] = {};

// The suite tables write the pointers through an untyped address.
#define TX_SLOT(global) static_cast<const void**>(static_cast<void*>(&(global)))

// Acquired first, and released first.
ImportSuite gBasicSuites[5] = {
    {kSPAccessSuiteName, kSPAccessSuiteVersion, TX_SLOT(sSPAccess)},
    {kSPPluginsSuiteName, kSPPluginsSuiteVersion, TX_SLOT(sSPPlugins)},
    {kAINotifierSuiteName, kAINotifierSuiteVersion, TX_SLOT(sAINotifier)},
    {kAIAppContextSuiteName, kAIAppContextSuiteVersion, TX_SLOT(sAIAppContext)},
    {kADMBasicSuiteName, kADMBasicSuiteVersion, TX_SLOT(sADMBasic)},
};

// Each expansion takes the next value of __COUNTER__, so the rows number themselves. The comma
// belongs to the row, which is why the terminator follows the list without one.
#define TX_ATE_ROW(name, version) {name, version, TX_SLOT(sATESuites[__COUNTER__ - kAteCounterBase])},
// The + 1 skips the value used up on this line. If __COUNTER__ gives 7 here, the base is 8: the
// first row takes 8 and gets index 0, the 86th takes 93 and gets index 85. Any other use of
// __COUNTER__ between this line and the end of the table would shift the indices.
enum { kAteCounterBase = __COUNTER__ + 1 };

// Required suites, in acquisition order, then the terminator (version 0: no optional rows follow).
ImportSuite gImportSuites[] = {
    // name                            version                           global
    {kAIMenuSuiteName, kAIMenuSuiteVersion, TX_SLOT(sAIMenu)},
    {kASLibSuiteName, kASLibSuiteVersion, TX_SLOT(sASLib)},
    {kAIPreferenceSuiteName, kAIPreferenceSuiteVersion, TX_SLOT(sAIPreference)},
    {kAIMatchingArtSuiteName, kAIMatchingArtSuiteVersion, TX_SLOT(sAIMatchingArt)},
    {kAIRealMathSuiteName, kAIRealMathSuiteVersion, TX_SLOT(sAIRealMath)},
    {kAIArtSuiteName, kAIArtSuiteVersion, TX_SLOT(sAIArt)},
    {kAIPathSuiteName, kAIPathSuiteVersion, TX_SLOT(sAIPath)},
    {kAIToolSuiteName, kAIToolSuiteVersion, TX_SLOT(sAITool)},
    {kAITransformArtSuiteName, kAITransformArtSuiteVersion, TX_SLOT(sAITransformArt)},
    {kAIUnicodeStringSuiteName, kAIUnicodeStringSuiteVersion, TX_SLOT(sAIUnicodeString)},
    {kSPBlocksSuiteName, kSPBlocksSuiteVersion, TX_SLOT(sSPBlocks)},
    {kADMDialogGroupSuiteName, kADMDialogGroupSuiteVersion, TX_SLOT(sADMDialogGroup)},
    {kADMDialogSuiteName, kADMDialogSuiteVersion, TX_SLOT(sADMDialog)},
    {kADMItemSuiteName, kADMItemSuiteVersion, TX_SLOT(sADMItem)},
    {kADMListSuiteName, kADMListSuiteVersion, TX_SLOT(sADMList)},
    {kADMNotifierSuiteName, kADMNotifierSuiteVersion, TX_SLOT(sADMNotifier)},
    {kADMEntrySuiteName, kADMEntrySuiteVersion, TX_SLOT(sADMEntry)},
    {kADMTrackerSuiteName, kADMTrackerSuiteVersion, TX_SLOT(sADMTracker)},
    {kADMIconSuiteName, kADMIconSuiteVersion, TX_SLOT(sADMIcon)},
    {kADMIconSuiteName, kADMIconSuiteVersion2, TX_SLOT(sADMIcon2)},
    {kADMDrawerSuiteName, kADMDrawerSuiteVersion, TX_SLOT(sADMDrawer)},
    {kAIHitTestSuiteName, kAIHitTestSuiteVersion, TX_SLOT(sAIHitTest)},
    {kAIURLSuiteName, kAIURLSuiteVersion, TX_SLOT(sAIURL)},
    {kAIFontSuiteName, kAIFontSuiteVersion, TX_SLOT(sAIFont)},
    {kAILayerSuiteName, kAILayerSuiteVersion, TX_SLOT(sAILayer)},
    {kAIRealBezierSuiteName, kAIRealBezierSuiteVersion, TX_SLOT(sAIRealBezier)},
    {kAIDocumentViewSuiteName, kAIDocumentViewSuiteVersion, TX_SLOT(sAIDocumentView)},
    {kAIDocumentSuiteName, kAIDocumentSuiteVersion, TX_SLOT(sAIDocument)},
    {kAIMdMemorySuiteName, kAIMdMemorySuiteVersion, TX_SLOT(sAIMdMemory)},
    {kAITagSuiteName, kAITagSuiteVersion, TX_SLOT(sAITag)},
    {kAIRuntimeSuiteName, kAIRuntimeSuiteVersion, TX_SLOT(sAIRuntime)},
    {kAIPathStyleSuiteName, kAIPathStyleSuiteVersion, TX_SLOT(sAIPathStyle)},
    {kAITextFrameSuiteName, kAITextFrameSuiteVersion, TX_SLOT(sAITextFrame)},
    {kAIATEPaintSuiteName, kAIATEPaintSuiteVersion, TX_SLOT(sAIATEPaint)},
    {kAIArtConverterSuiteName, kAIArtConverterSuiteVersion, TX_SLOT(sAIArtConverter)},
    {kAIAnnotatorSuiteName, kAIAnnotatorSuiteVersion, TX_SLOT(sAIAnnotator)},
    {kAIAnnotatorDrawerSuiteName, kAIAnnotatorDrawerSuiteVersion, TX_SLOT(sAIAnnotatorDrawer)},
    {kAICursorSnapSuiteName, kAICursorSnapSuiteVersion, TX_SLOT(sAICursorSnap)},
    {kAIPluginSuiteName, kAIPluginSuiteVersion, TX_SLOT(sAIPlugin)},
    {kAIGroupSuiteName, kAIGroupSuiteVersion, TX_SLOT(sAIGroup)},
    {kAIRandomSuiteName, kAIRandomSuiteVersion, TX_SLOT(sAIRandom)},
    // The text-engine suites, row i into sATESuites[i].
    TX_ATE_SUITES(TX_ATE_ROW){nullptr, 0, nullptr},
};

// Has to come straight after the table. In the same example __COUNTER__ gives 94 here, and 94 - 8
// = 86 rows.
enum { kAteRows = __COUNTER__ - kAteCounterBase };
// With fewer rows some globals would stay null; with more, the last rows would point past the end
// of sATESuites.
static_assert(kAteRows == 86, "one text-engine global per row");
// 41 rows written out plus 86 from the text engine make 127. A suite added to or taken from the
// table stops the build until this number is changed too.
static_assert(sizeof gImportSuites / sizeof gImportSuites[0] == 127 + 1, "127 required suites and the terminator");
