/* Suites a plug-in may acquire without calling any operation: the host supplies them as tables with
 * no operations (SPEmptySuite). Names and versions only. */
#ifndef TETRAX_API_UNUSEDSUITES_H
#define TETRAX_API_UNUSEDSUITES_H

#include "ASTypes.h"

/* Supplies the name and version pairs that a plug-in hands to AcquireSuite and later to
   ReleaseSuite for suites it holds but doesn't call. The first part has separate macros for 17
   suites; the second is one X-macro list, which a caller expands with its own X to get a table or
   a run of statements in the row order. Both arguments must be the same at acquire and release, so
   a pair is best used through its macros in both places. If acquisition stops partway, just the
   suites already obtained are owed a release. */
#define kAIMatchingArtSuiteName "AI Matching Art Suite"
#define kAIMatchingArtSuiteVersion 1005
#define kSPBlocksSuiteName "SP Blocks Suite"
/* Version numbers have no common scale: this one is 2 while the AI suites here start at 1001. A
   version means something only together with its own name. */
#define kSPBlocksSuiteVersion 2
/* This suite and the font suite below both carry 1004, so a version can't identify a suite without
   the name. */
#define kAIHitTestSuiteName "AI Hit Test Suite"
#define kAIHitTestSuiteVersion 1004
/* Distinct from "ATE Font Suite", version 1, in the list below; a plug-in that wants both acquires
   and releases them separately. */
#define kAIFontSuiteName "AI Font Suite"
#define kAIFontSuiteVersion 1004
#define kAIRealBezierSuiteName "AI Real Bezier Suite"
#define kAIRealBezierSuiteVersion 1002
/* An unknown name or version makes AcquireSuite answer kSuiteNotFoundErr and set the pointer to
   null, so changing 1012 to a number the host doesn't offer fails at acquisition and not at some
   later use. */
#define kAIDocumentSuiteName "AI Document Suite"
#define kAIDocumentSuiteVersion 1012
#define kAIMdMemorySuiteName "AI MdMemory Suite"
#define kAIMdMemorySuiteVersion 1001
#define kAITagSuiteName "AI Tag Suite"
#define kAITagSuiteVersion 1002
#define kAIRuntimeSuiteName "AI Runtime Suite"
#define kAIRuntimeSuiteVersion 1010
#define kAIPathStyleSuiteName "AI Path Style Suite"
#define kAIPathStyleSuiteVersion 1011
/* Not the same as "ATE TextFrame Suite" in the list, which has no space inside TextFrame and uses
   version 101 where this one uses 1002. */
#define kAITextFrameSuiteName "AI Text Frame Suite"
#define kAITextFrameSuiteVersion 1002
/* The text begins "AIATE" as one word, so a name can't be built from the macro by a spacing rule;
   use the macro itself. */
#define kAIATEPaintSuiteName "AIATE Paint Suite"
#define kAIATEPaintSuiteVersion 1001
#define kAIArtConverterSuiteName "AI Art Converter Suite"
#define kAIArtConverterSuiteVersion 1001
#define kAICursorSnapSuiteName "AI Cursor Snap Suite"
#define kAICursorSnapSuiteVersion 1003
#define kAIPluginSuiteName "AI Plugin Suite"
#define kAIPluginSuiteVersion 1003
#define kAIGroupSuiteName "AI Group Suite"
#define kAIGroupSuiteVersion 1003
/* Like its neighbours, this is received as an SPEmptySuite, whose one member is a reserved
   pointer. Calling an operation would first need a struct of function pointers for the suite, as
   AIURLSuite has. In the list that follows, eight rows use version 101 and the others 1, so an X
   that ignored its second argument would ask for the wrong version in those eight. */
#define kAIRandomSuiteName "AI Random Suite"
#define kAIRandomSuiteVersion 1003

/* The text-engine suites, in acquisition order: X(name, version). 86 rows. */
#define TX_ATE_SUITES(X) \
    X("ATE ApplicationPaint Suite", 1) \
    X("ATE CompFont Suite", 1) \
    X("ATE CompFontClass Suite", 1) \
    X("ATE CompFontClassSet Suite", 1) \
    X("ATE CompFontComponent Suite", 1) \
    X("ATE CompFontSet Suite", 1) \
    X("ATE GlyphRun Suite", 1) \
    X("ATE GlyphRunsIterator Suite", 1) \
    X("ATE MojiKumi Suite", 1) \
    X("ATE MojiKumiSet Suite", 1) \
    X("ATE TextFrame Suite", 101) \
    X("ATE TextFramesIterator Suite", 1) \
    X("ATE TextLine Suite", 1) \
    X("ATE TextLinesIterator Suite", 1) \
    X("ATE TextResources Suite", 1) \
    X("ATE ApplicationTextResources Suite", 1) \
    X("ATE DocumentTextResources Suite", 101) \
    X("ATE VersionInfo Suite", 1) \
    X("ATE ArrayApplicationPaint Suite", 1) \
    X("ATE ArrayReal Suite", 1) \
    X("ATE ArrayBool Suite", 1) \
    X("ATE ArrayInteger Suite", 1) \
    X("ATE ArrayLineCap Suite", 1) \
    X("ATE ArrayFigureStyle Suite", 1) \
    X("ATE ArrayLineJoin Suite", 1) \
    X("ATE ArrayWariChuJustification Suite", 1) \
    X("ATE ArrayStyleRunAlignment Suite", 1) \
    X("ATE ArrayAutoKernType Suite", 1) \
    X("ATE ArrayBaselineDirection Suite", 1) \
    X("ATE ArrayLanguage Suite", 1) \
    X("ATE ArrayFontCapsOption Suite", 1) \
    X("ATE ArrayFontBaselineOption Suite", 1) \
    X("ATE ArrayFontOpenTypePosition Suite", 1) \
    X("ATE ArrayUnderlinePosition Suite", 1) \
    X("ATE ArrayStrikethroughPosition Suite", 1) \
    X("ATE ArrayParagraphJustification Suite", 1) \
    X("ATE ArrayArrayReal Suite", 1) \
    X("ATE ArrayBurasagariType Suite", 1) \
    X("ATE ArrayPreferredKinsokuOrder Suite", 1) \
    X("ATE ArrayKinsokuRef Suite", 1) \
    X("ATE ArrayListStyleRef Suite", 1) \
    X("ATE ArrayMojiKumiRef Suite", 1) \
    X("ATE ArrayTabStopsRef Suite", 1) \
    X("ATE ArrayLeadingType Suite", 1) \
    X("ATE ArrayFontRef Suite", 1) \
    X("ATE ArrayGlyphID Suite", 1) \
    X("ATE ArrayRealPoint Suite", 1) \
    X("ATE ArrayRealMatrix Suite", 1) \
    X("ATE CharFeatures Suite", 101) \
    X("ATE CharInspector Suite", 101) \
    X("ATE CharStyle Suite", 1) \
    X("ATE CharStyles Suite", 1) \
    X("ATE CharStylesIterator Suite", 1) \
    X("ATE Find Suite", 101) \
    X("ATE Font Suite", 1) \
    X("ATE Glyph Suite", 1) \
    X("ATE Glyphs Suite", 1) \
    X("ATE GlyphsIterator Suite", 1) \
    X("ATE Kinsoku Suite", 1) \
    X("ATE KinsokuSet Suite", 1) \
    X("ATE ParaFeatures Suite", 101) \
    X("ATE Paragraph Suite", 1) \
    X("ATE ParagraphsIterator Suite", 1) \
    X("ATE ParaInspector Suite", 101) \
    X("ATE ParaStyle Suite", 1) \
    X("ATE ParaStyles Suite", 1) \
    X("ATE ParaStylesIterator Suite", 1) \
    X("ATE Spell Suite", 101) \
    X("ATE Stories Suite", 1) \
    X("ATE Story Suite", 1) \
    X("ATE TabStop Suite", 1) \
    X("ATE TabStops Suite", 1) \
    X("ATE TabStopsIterator Suite", 1) \
    X("ATE TextRange Suite", 1) \
    X("ATE TextRanges Suite", 1) \
    X("ATE TextRangesIterator Suite", 1) \
    X("ATE TextRunsIterator Suite", 1) \
    X("ATE WordsIterator Suite", 1) \
    X("ATE ArrayLine Suite", 1) \
    X("ATE ArrayDirOverride Suite", 1) \
    X("ATE ArrayJustificationMethod Suite", 1) \
    X("ATE ArrayKashidaWidth Suite", 1) \
    X("ATE ArrayDigitSet Suite", 1) \
    X("ATE ArrayParagraphDirection Suite", 1) \
    X("ATE ArrayKashidas Suite", 1) \
    X("ATE ArrayComposerEngine Suite", 1)

#endif
