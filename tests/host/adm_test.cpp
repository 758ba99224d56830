// The dialog manager through its suites, as a plug-in uses it, and the user's input on its items.
#include "adm/dialog_input.h"
#include "adm/dialog_manager.h"
#include "core/host.h"
#include "resources/resources.h"
#include "suites/suites.h"
#include "text/macroman.h"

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
#include "PlatformResources.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace host;

// What the plug-in's procedures saw, in order.
std::vector<std::string> gEvents;

// A modal loop that performs scripted user actions until the run it serves is done.
struct ScriptLoop : ModalLoop {
    // Steps are taken from the front and shared by nested runs: when a step opens a second modal,
    // the inner run carries on with the next step in this same queue.
    std::deque<std::function<void()>> steps;
    // Counts each entry into run_until, nested ones included, so a test can show that a dialog
    // whose init failed never reached the loop.
    int runs = 0;
    // The run ends when done() answers true or when the script is used up, so a script that never
    // closes its dialog makes the test fail instead of hanging it. Steps left over stay queued
    // until the next assignment.
    void run_until(const std::function<bool()>& done) override {
        ++runs;
        while (!done() && !steps.empty()) {
            // The step is moved out and popped before it is called, because it may re-enter
            // run_until and pop from the same deque. Calling through front() would leave the
            // running function destroyed under its own feet.
            auto step = std::move(steps.front());
            steps.pop_front();
            step();
        }
    }
};

// The suite pointers sit at file scope because the procedures given to the dialog manager are
// plain functions with no access to the fixture. The fixture's constructor fills them again for
// each test.
const ADMBasicSuite* sBasic;
const ADMDialogSuite* sDialog;
const ADMDialogGroupSuite* sGroup;
const ADMItemSuite* sItem;
const ADMListSuite* sList;
const ADMEntrySuite* sEntry;
const ADMNotifierSuite* sNotifier;
const ADMTrackerSuite* sTracker;
const ADMIconSuite* sIcon;
const ADMDrawerSuite* sDrawer;

// A handle built from a kind and an index, without any plug-in being loaded. Resources are loaded
// under it and dialogs are created with it, so both must use this same value for lookups to
// succeed.
const SPPluginRef kPlugin = to_handle<SPPluginRef>(make_id(Kind::Plugin, 1));

// Builds a small host for each test: resources, dialog manager, user input and the suites the
// tests call. Tests act as the plug-in through the s… pointers and as the user through input(),
// then read the result from adm(), host.log and host.record.
class AdmTest : public ::testing::Test {
protected:
    Host host;
    ScriptLoop loop;

    AdmTest() {
        host.resources = std::make_unique<Resources>(&host.log);
        host.adm = std::make_unique<DialogManager>(host);
        // DialogInput is built on *host.adm, so the manager has to be created first.
        host.input = std::make_unique<DialogInput>(*host.adm);
        register_adm_basic_suite(host.registry);
        register_adm_dialog_suites(host.registry);
        register_adm_item_suites(host.registry);
        register_adm_misc_suites(host.registry);
        // The menu 128, the strings 16600, the cursors, the icons and the sound 9001 that the
        // tests ask for are looked up in this directory's resources.
        host.resources->load(kPlugin, TETRAX_SOURCE_DIR "/plugin/resources");
        // Modal dialogs and alerts run through this loop, so a test must fill loop.steps before
        // any call that waits for the user.
        host.modal = &loop;
        get(sBasic, kADMBasicSuiteName, kADMBasicSuiteVersion);
        get(sDialog, kADMDialogSuiteName, kADMDialogSuiteVersion);
        get(sGroup, kADMDialogGroupSuiteName, kADMDialogGroupSuiteVersion);
        get(sItem, kADMItemSuiteName, kADMItemSuiteVersion);
        get(sList, kADMListSuiteName, kADMListSuiteVersion);
        get(sEntry, kADMEntrySuiteName, kADMEntrySuiteVersion);
        get(sNotifier, kADMNotifierSuiteName, kADMNotifierSuiteVersion);
        get(sTracker, kADMTrackerSuiteName, kADMTrackerSuiteVersion);
        get(sIcon, kADMIconSuiteName, kADMIconSuiteVersion2);
        get(sDrawer, kADMDrawerSuiteName, kADMDrawerSuiteVersion);
        // gEvents is a global that outlives the fixture; without this, events of the previous test
        // run in the same process would show up in this one.
        gEvents.clear();
    }

    // ASSERT_EQ needs a function returning void, hence the result through a reference. A failure
    // leaves only this function, not the constructor, and keeps the old pointer. The cast is
    // unchecked: T must be the suite that the name and version stand for.
    template <class T> void get(const T*& out, const char* name, int32_t version) {
        const void* p = nullptr;
        ASSERT_EQ(host.registry.acquire(name, version, &p), kNoErr) << name;
        out = static_cast<const T*>(p);
    }

    DialogManager& adm() { return *host.adm; }
    DialogInput& input() { return *host.input; }

    // A shown palette "Tetrax" (style 3) of the test plug-in.
    ADMDialogRef palette() {
        ADMDialogRef d = sDialog->Create(kPlugin, "Tetrax", 16400, kADMTabbedFloatingDialogStyle, nullptr, nullptr, 0);
        sDialog->Show(d, true);
        return d;
    }
    // Rectangles are given as top, left, bottom, right, so the default is 20 high and 60 wide.
    ADMItemRef make(ADMDialogRef d, int32_t id, const char* type, ASRect r = {0, 0, 20, 60}) {
        return sItem->Create(d, id, type, &r, nullptr, nullptr, 0);
    }
    // The suite hands out MacRoman; the conversion lets tests compare with the UTF-8 literals of
    // this source. Texts longer than 63 characters do not fit the buffer.
    std::string text(ADMItemRef it) {
        char buf[64];
        sItem->GetText(it, buf, sizeof buf);
        return macroman_to_utf8(buf);
    }
};

// Records ID, notifier type, value and boolean state. std::to_string writes a float with six
// decimals, so tests compare only the start of the line, or its last character, which is the
// boolean as 0 or 1. It does not call DefaultNotify, so it would not end a modal run.
void RecordNotify(ADMItemRef item, ADMNotifierRef n) {
    char type[64];
    sNotifier->GetNotifierType(n, type, sizeof type);
    gEvents.push_back(std::string("notify ") + std::to_string(sItem->GetID(item)) + " " + type + " " +
                      std::to_string(sItem->GetFloatValue(item)) + " " + std::to_string(sItem->GetBooleanValue(item)));
}

// Passes the notification on to the default handling, which is what ends a modal run for items 1
// and 2. The event is recorded first, so it stands before whatever the default handling causes.
void DefaultNotifyProc(ADMItemRef item, ADMNotifierRef n) {
    gEvents.push_back("notify " + std::to_string(sItem->GetID(item)));
    sItem->DefaultNotify(item, n);
}

// ---------------------------------------------------------------------------------------------------
// Numeric items: the panel's length fields.

TEST_F(AdmTest, CentimetreFieldShowsAndTakesTypedLengths) {
    ADMDialogRef d = palette();
    ADMItemRef side = make(d, 7, kADMSpinEditType);
    sItem->SetUnits(side, kADMCentimeterUnits);
    sItem->SetPrecision(side, 2);
    sItem->SetMinFloatValue(side, 0);
    // Values are held in points whatever unit is shown: 50 × 2.54 / 72 = 1.7639, shown with two
    // decimals as "1,76 cm".
    sItem->SetFloatValue(side, 50.0f);
    sItem->SetNotifyProc(side, RecordNotify);
    EXPECT_EQ(text(side), "1,76 cm");

    // Four spellings of one length: 3.5 × 72 / 2.54 = 99.2126 points. A bare number takes the
    // field's own unit, comma and point both serve as decimal mark, and blanks around the text are
    // ignored.
    for (const char* typed : {"3,5", "3.5", "3,5 cm", " 35 mm "}) {
        // Going back to 50 makes each spelling prove that it changed the value, and clearing
        // afterwards leaves only the event sent by the typing.
        sItem->SetFloatValue(side, 50.0f);
        gEvents.clear();
        ASSERT_TRUE(input().type_text("Tetrax", 7, typed)) << typed;
        EXPECT_NEAR(sItem->GetFloatValue(side), 99.2126f, 1e-3) << typed;
        EXPECT_EQ(text(side), "3,50 cm") << typed;
        ASSERT_EQ(gEvents.size(), 1u) << typed;
        // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
        // The same test is used for the error messages.
        EXPECT_EQ(gEvents[0].rfind("notify 7 ADM User Changed Notifier", 0), 0u) << gEvents[0];
    }
    ASSERT_TRUE(input().type_text("Tetrax", 7, "1 in"));
    EXPECT_FLOAT_EQ(sItem->GetFloatValue(side), 72.0f);
    ASSERT_TRUE(input().type_text("Tetrax", 7, "10 pt"));
    EXPECT_FLOAT_EQ(sItem->GetFloatValue(side), 10.0f);

    struct Refusal {
        const char* typed;
        const char* error;
    };
    // The first four do not read as a length; "-1" does, but lies under the minimum of 0 and so
    // gets the other message. Either way the value, the shown text and the event list must stay as
    // they were.
    for (const Refusal& r :
         {Refusal{"abc", "Valeur incorrecte : \"abc\""}, Refusal{"", "Valeur incorrecte : \"\""},
          Refusal{"3,5 kg", "Valeur incorrecte : \"3,5 kg\""}, Refusal{"1,2,3", "Valeur incorrecte : \"1,2,3\""},
          Refusal{"-1", "Valeur hors limites : \"-1\""}}) {
        sItem->SetFloatValue(side, 50.0f);
        gEvents.clear();
        UserResult res = input().type_text("Tetrax", 7, r.typed);
        EXPECT_FALSE(res.ok) << r.typed;
        EXPECT_EQ(res.error.rfind(r.error, 0), 0u) << res.error;
        EXPECT_FLOAT_EQ(sItem->GetFloatValue(side), 50.0f) << r.typed;
        EXPECT_EQ(text(side), "1,76 cm") << r.typed;
        EXPECT_TRUE(gEvents.empty()) << r.typed;
    }
}

// A plain number has no unit; a point item (a document coordinate) converts a typed length to points
// and holds only what the pasteboard holds, typed or stepped.
TEST_F(AdmTest, UnitsTypedIntoPlainAndPointItems) {
    ADMDialogRef d = palette();
    ADMItemRef plain = make(d, 10, kADMSpinEditType);
    sItem->SetUnits(plain, kADMNoUnits);
    ADMItemRef point = make(d, 23, kADMSpinEditType);
    sItem->SetUnits(point, kADMPointUnits);
    sItem->SetPrecision(point, 0);
    sItem->SetLargeIncrement(point, 10);
    struct Case {
        int32_t id;
        const char* typed;
        // The pasteboard reaches 16383 points either way. 16384 is one too many, and -600 cm is
        // about -17008 points; both are refused with the same words as an unknown unit, not with
        // the "hors limites" of a minimum set on the item.
        float points; // NAN: refused with "Valeur incorrecte"
    } cases[] = {
        {10, "12", 12},          {10, "12 cm", NAN}, {10, "3 pt", NAN},        {23, "5 cm", 141.7323f},
        {23, "35 mm", 99.2126f}, {23, "1 in", 72},   {23, "-12,5 pt", -12.5f}, {23, "16383", 16383},
        {23, "-16383", -16383},  {23, "16384", NAN}, {23, "-600 cm", NAN},     {23, "5 kg", NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const ADMItemRef it = c.id == 10 ? plain : point;
        // None of the cases expects 7, so finding 7 afterwards shows that a refused text left the
        // value alone.
        sItem->SetFloatValue(it, 7);
        UserResult r = input().type_text("Tetrax", c.id, c.typed);
        // NAN differs from itself, so the marker can only be recognised with isnan.
        if (std::isnan(c.points)) {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.error.rfind("Valeur incorrecte", 0), 0u) << r.error;
            EXPECT_FLOAT_EQ(sItem->GetFloatValue(it), 7);
        } else {
            EXPECT_TRUE(r.ok) << r.error;
            EXPECT_NEAR(sItem->GetFloatValue(it), c.points, 1e-3);
        }
    }
    // The last argument of step picks the large increment, 10 here: 16380 + 10 = 16390 would pass
    // the edge, so the value stops at 16383. A step is clamped where a typed value is refused.
    sItem->SetFloatValue(point, 16380);
    ASSERT_TRUE(input().step("Tetrax", 23, 1, true));
    EXPECT_FLOAT_EQ(sItem->GetFloatValue(point), 16383) << "a step stops at the pasteboard";
}

TEST_F(AdmTest, PlainNumbersStaticIntegersAndTheTextBufferStaysPut) {
    ADMDialogRef d = palette();
    ADMItemRef pos = make(d, 23, kADMSpinEditType);
    sItem->SetUnits(pos, kADMNoUnits);
    sItem->SetPrecision(pos, 0);
    EXPECT_EQ(text(pos), ""); // no value yet
    ASSERT_TRUE(input().type_text("Tetrax", 23, "12"));
    EXPECT_FLOAT_EQ(sItem->GetFloatValue(pos), 12.0f);
    // At precision 0 this rounds to zero, and the text must be "0" without the minus sign.
    sItem->SetFloatValue(pos, -0.2f);
    EXPECT_EQ(text(pos), "0");

    ADMItemRef page = make(d, 136, kADMTextStaticType);
    sItem->SetIntegerValue(page, 6);
    EXPECT_EQ(text(page), "6");

    // The tracking path writes fields on every mouse move: the text must be rewritten in place.
    ADMItemRef side = make(d, 3, kADMSpinEditType);
    sItem->SetUnits(side, kADMCentimeterUnits);
    sItem->SetFloatValue(side, 1.0f);
    // Keeps the address of the characters. The loop below writes more than 2,700 values whose
    // texts differ in length; had the string been reallocated on the way, data() would point
    // elsewhere.
    const char* before = adm().item(side)->text.data();
    for (float v = 0; v < 20000; v += 7.3f) sItem->SetFloatValue(side, v);
    // 20000 × 2.54 / 72 = 705.5556, hence "705,56 cm" below. No precision was set on this item, so
    // two decimals are what it starts with.
    sItem->SetFloatValue(side, 20000.0f);
    EXPECT_EQ(adm().item(side)->text.data(), before);
    EXPECT_EQ(text(side), "705,56 cm");

    // Set before each deliberate misuse; misuses are still counted while it is on.
    host.log.quiet = true;
    // A NaN is turned away: the former text stays and one misuse is logged.
    sItem->SetFloatValue(side, NAN);
    EXPECT_EQ(text(side), "705,56 cm");
    EXPECT_EQ(host.log.misuses().size(), 1u);
}

TEST_F(AdmTest, MissingItemIsNullAndChangesNothing) {
    ADMDialogRef d = palette();
    make(d, 21, kADMPopupListType);
    // The dump holds the manager's reported state as one string, so comparing two dumps shows that
    // none of the calls between them changed it.
    const std::string before = adm().to_json().dump();
    ADMItemRef missing = sDialog->GetItem(d, 22);
    EXPECT_EQ(missing, nullptr);
    // A null item is an accepted argument: setters do nothing, IsEnabled answers false and no
    // misuse is logged. The destroyed dialog further down is treated differently, since using its
    // old reference counts as a misuse.
    sItem->Enable(missing, false);
    sItem->SetFloatValue(missing, 3);
    EXPECT_FALSE(sItem->IsEnabled(missing));
    EXPECT_EQ(adm().to_json().dump(), before);
    EXPECT_TRUE(host.log.misuses().empty());
    EXPECT_FALSE(input().click("Tetrax", 22));

    host.log.quiet = true;
    sDialog->Destroy(d);
    EXPECT_FALSE(sDialog->IsVisible(d)); // stale now
    EXPECT_EQ(host.log.misuses().size(), 1u);
}

// ---------------------------------------------------------------------------------------------------
// Lists, entries and the flyout menu.

TEST_F(AdmTest, FlyoutMenuFromResourceAndPopupChoices) {
    ADMDialogRef d = palette();
    // The palette brings this item by itself, for its tabbed floating style; its ID is -5, as the
    // recorded event shows.
    ADMItemRef menu = sDialog->GetItem(d, kADMMenuItemID);
    ASSERT_NE(menu, nullptr);
    ADMListRef list = sItem->GetList(menu);
    ASSERT_NE(list, nullptr);
    // Filling the list from a menu resource gives entries whose IDs are the index plus one, with
    // separators at indexes 4, 6 and 8.
    ASSERT_EQ(sList->SetMenuID(list, 128), kNoErr);
    ASSERT_EQ(sList->NumberOfEntries(list), 10);
    for (int i = 0; i < 10; ++i) {
        ADMEntryRef e = sList->IndexEntry(list, i);
        EXPECT_EQ(sEntry->GetID(e), i + 1);
        EXPECT_EQ(sEntry->IsSeparator(e) != 0, i == 4 || i == 6 || i == 8) << i;
    }
    char buf[32];
    sEntry->GetText(sList->FindEntry(list, 1), buf, sizeof buf);
    EXPECT_EQ(std::string(buf), utf8_to_macroman("Carré"));
    // An unknown menu returns an error and leaves the ten entries in place instead of emptying the
    // list first.
    EXPECT_EQ(sList->SetMenuID(list, 999), kNotFoundErr);
    EXPECT_EQ(sList->NumberOfEntries(list), 10);

    sItem->SetNotifyProc(menu, RecordNotify);
    sEntry->Enable(sList->IndexEntry(list, 2), false);
    // The number is a zero-based index: 2 is the entry just disabled and is refused, 9 is the last
    // of the ten.
    EXPECT_FALSE(input().menu("Tetrax", 2));
    ASSERT_TRUE(input().menu("Tetrax", 9));
    EXPECT_EQ(sEntry->GetIndex(sList->GetActiveEntry(list)), 9);
    ASSERT_EQ(gEvents.size(), 1u);
    EXPECT_EQ(gEvents[0].rfind("notify -5 ADM User Changed Notifier", 0), 0u);

    ADMItemRef popup = make(d, 21, kADMPopupListType);
    ADMListRef pl = sItem->GetList(popup);
    for (const char* t : {"1/2", "-", "1", "2/1"}) {
        // Index -1 appends, so the entries keep the order of the array: 0 "1/2", 1 the separator,
        // 2 "1", 3 "2/1". The others get an ID equal to their index.
        ADMEntryRef e = sList->InsertEntry(pl, -1);
        sEntry->SetText(e, t);
        if (t[0] == '-') sEntry->MakeSeparator(e, true);
        else sEntry->SetID(e, sEntry->GetIndex(e));
    }
    sEntry->Enable(sList->IndexEntry(pl, 3), false);
    // Selecting entry 2 first lets the choice of entry 0 prove that the old selection is dropped:
    // a popup keeps one entry selected.
    sEntry->Select(sList->IndexEntry(pl, 2), true);
    sItem->SetNotifyProc(popup, RecordNotify);
    gEvents.clear();
    EXPECT_FALSE(input().choose("Tetrax", 21, 1)); // separator
    EXPECT_FALSE(input().choose("Tetrax", 21, 3)); // disabled
    EXPECT_FALSE(input().choose("Tetrax", 21, 9)); // no such entry
    EXPECT_FALSE(input().click("Tetrax", 21));     // popups take only their own verb
    EXPECT_TRUE(gEvents.empty());
    ASSERT_TRUE(input().choose("Tetrax", 21, 0));
    EXPECT_EQ(sEntry->GetIndex(sList->GetActiveEntry(pl)), 0);
    EXPECT_TRUE(sEntry->IsSelected(sList->IndexEntry(pl, 0)));
    EXPECT_FALSE(sEntry->IsSelected(sList->IndexEntry(pl, 2)));
    EXPECT_EQ(gEvents.size(), 1u);
    // The flyout menu is reported under "menu" and not among "items", which is why the popup is
    // items[0].
    const nlohmann::json j = adm().to_json()["dialogs"][0];
    EXPECT_EQ(j["menu"]["entries"].size(), 10u);
    EXPECT_EQ(j["items"][0]["text"], "1/2");
    EXPECT_EQ(j["items"][0]["entries"][1]["separator"], true);
}

// ---------------------------------------------------------------------------------------------------
// Modal dialogs, alerts and the about box.

int gDestroyed;
// Tests compare this count with the number of dialogs that were fully built.
void CountDestroy(ADMDialogRef) { ++gDestroyed; }

// Declared ahead because the two refer to each other: ModalInit gives OpenInner to item 3, and
// OpenInner starts a dialog with ModalInit.
void OpenInner(ADMItemRef, ADMNotifierRef);

// Runs inside Modal before the loop starts. It sets the title that replaces "bidon" and makes
// three buttons: 1 and 2 end the run through the default notification, 3 opens a further modal.
ASErr ModalInit(ADMDialogRef d) {
    // The user data is a small number rather than an address, so the event tells which Modal call
    // led here.
    gEvents.push_back("init " + std::to_string(reinterpret_cast<intptr_t>(sDialog->GetUserData(d))));
    sDialog->SetDestroyProc(d, CountDestroy);
    sDialog->SetText(d, utf8_to_macroman("Préférences").c_str());
    for (int32_t id : {1, 2, 3}) {
        // Places the buttons side by side: ID 1 from 70 to 130, ID 2 from 140 to 200, ID 3 from
        // 210 to 270. The casts are needed because braces do not allow narrowing from int32_t.
        ASRect r{10, static_cast<int16_t>(id * 70), 30, static_cast<int16_t>(id * 70 + 60)};
        ADMItemRef b = sItem->Create(d, id, kADMTextPushButtonType, &r, nullptr, nullptr, 0);
        sItem->SetNotifyProc(b, id == 3 ? OpenInner : DefaultNotifyProc);
    }
    return kNoErr;
}

int32_t gInner;
// Opens a modal from within a notification, so this call returns only once the inner dialog is
// closed. It skips DefaultNotify, which leaves the outer dialog open; the inner result goes to
// gInner.
void OpenInner(ADMItemRef item, ADMNotifierRef) {
    gInner = sDialog->Modal(sDialog->GetPluginRef(sItem->GetDialog(item)), "bidon", 17100, kADMModalDialogStyle,
                            ModalInit, reinterpret_cast<ADMUserData>(2), 0);
}

// Sets the destroy procedure before failing, so that a destroy call for the abandoned dialog would
// be counted.
ASErr FailingInit(ADMDialogRef d) {
    sDialog->SetDestroyProc(d, CountDestroy);
    return kBadParameterErr;
}

TEST_F(AdmTest, ModalRunsEndWithTheDefaultNotificationOfItemsOneAndTwo) {
    for (int32_t ending : {1, 2}) {
        gDestroyed = 0;
        gEvents.clear();
        // Modal blocks until the dialog is closed, so the click has to be queued beforehand. The
        // name "modal" addresses the open modal dialog whatever its title.
        loop.steps = {[&] {
            EXPECT_EQ(adm().to_json()["modal"], "Préférences");
            EXPECT_TRUE(input().click("modal", ending));
        }};
        int32_t result = sDialog->Modal(kPlugin, "bidon", 16900, kADMModalDialogStyle, ModalInit,
                                        reinterpret_cast<ADMUserData>(1), 0);
        EXPECT_EQ(result, ending);
        EXPECT_EQ(gDestroyed, 1);
        EXPECT_EQ(gEvents, (std::vector<std::string>{"init 1", "notify " + std::to_string(ending)}));
        EXPECT_TRUE(adm().dialog_order().empty());
        EXPECT_FALSE(adm().modal_open());
    }

    // Nested: item 3 opens a second modal, closed with Return (item 2 the Escape way); then OK.
    gDestroyed = 0;
    ADMDialogRef panel = palette();
    make(panel, 3, kADMTextPushButtonType);
    // The outer run takes the first step, whose click enters OpenInner and a second run. That one
    // takes the Escape step and ends with 2; control returns to the outer run, which takes the
    // Return step and ends with 1.
    loop.steps = {[&] { EXPECT_TRUE(input().click("modal", 3)); },
                  [&] {
                      EXPECT_FALSE(input().click("Tetrax", 3)); // under a modal
                      EXPECT_TRUE(input().key_escape());
                  },
                  [&] { EXPECT_TRUE(input().key_return()); }};
    EXPECT_EQ(sDialog->Modal(kPlugin, "bidon", 16900, kADMModalDialogStyle, ModalInit, nullptr, 0), 1);
    EXPECT_EQ(gInner, 2);
    EXPECT_EQ(gDestroyed, 2);
    // Two runs from the loop over endings, then the outer and the inner one.
    EXPECT_EQ(loop.runs, 4);

    // A failing init: -1, no run, and no destroy procedure for a dialog never built.
    gDestroyed = 0;
    EXPECT_EQ(sDialog->Modal(kPlugin, "bidon", 16900, kADMModalDialogStyle, FailingInit, nullptr, 0), -1);
    EXPECT_EQ(gDestroyed, 0);
    EXPECT_EQ(loop.runs, 4);
    // The palette is still shown, but with no modal dialog open Return has nothing to answer.
    EXPECT_FALSE(input().key_return());
}

ASErr AboutInit(ADMDialogRef d) {
    // The About box gives its version line and its button the same ID 1; the button lies on top.
    ASRect line{8, 15, 28, 405}, button{344, 25, 364, 395};
    sItem->Create(d, 1, kADMTextStaticType, &line, nullptr, nullptr, 0);
    // The procedure is attached to the reference that Create returned, since looking up ID 1 could
    // give either of the two items.
    sItem->SetNotifyProc(sItem->Create(d, 1, kADMTextPushButtonType, &button, nullptr, nullptr, 0), DefaultNotifyProc);
    return kNoErr;
}

TEST_F(AdmTest, ReturnReachesTheButtonThatSharesItsIdWithATextLine) {
    loop.steps = {[&] { EXPECT_TRUE(input().key_return()); }};
    EXPECT_EQ(sDialog->Modal(kPlugin, "About", 16600, kADMModalDialogStyle, AboutInit, nullptr, 0), 1);
    EXPECT_EQ(gEvents, std::vector<std::string>{"notify 1"});
}

TEST_F(AdmTest, AlertsAndAboutBoxHoldTheLoopUntilDismissed) {
    ADMDialogRef d = palette();
    make(d, 19, kADMTextPushButtonType);
    // ErrorAlert does not return before the alert is dismissed, so all checks on the open alert
    // must run as steps. While it is up, a click on the palette behind it is refused.
    loop.steps = {[&] {
                      EXPECT_EQ(*adm().open_alert(), "Construction impossible !");
                      EXPECT_EQ(adm().to_json()["alert"], "Construction impossible !");
                      EXPECT_FALSE(input().click("Tetrax", 19));
                  },
                  [&] { EXPECT_TRUE(input().dismiss_alert()); }};
    sBasic->ErrorAlert(utf8_to_macroman("Construction impossible !").c_str());
    EXPECT_FALSE(adm().alert_open());
    EXPECT_EQ(host.record.alerts, std::vector<std::string>{"Construction impossible !"});
    // The alert's text stays in host.record after dismissal, but there is nothing left to dismiss.
    EXPECT_FALSE(input().dismiss_alert());

    // The about box counts as an open alert while it waits, and Return closes it. It is listed
    // under "about" and not added to host.record.alerts, whose size stays at 1.
    loop.steps = {[&] { EXPECT_TRUE(adm().alert_open()); }, [&] { EXPECT_TRUE(input().key_return()); }};
    sBasic->AboutBox(kPlugin, utf8_to_macroman("MRV•Tetrax 2.3").c_str(), "Texte");
    EXPECT_FALSE(adm().alert_open());
    EXPECT_EQ(adm().to_json()["about"], nlohmann::json::parse(R"([["MRV•Tetrax 2.3","Texte"]])"));
    EXPECT_EQ(host.record.alerts.size(), 1u);
}

// ---------------------------------------------------------------------------------------------------
// Trackers and clicks.

bool gAnswerUp = true;
// Writes the action, 1 for down and 2 for up, then whether Shift was held. The answer to the up
// action decides whether a notification follows, and gAnswerUp lets a test refuse it.
ASBoolean RecordTrack(ADMItemRef item, ADMTrackerRef t) {
    gEvents.push_back("track " + std::to_string(sTracker->GetAction(t)) + " " +
                      std::to_string(sTracker->TestModifier(t, kADMShiftKeyModifier)));
    // The default tracking runs for both actions, even when the answer to the up action is then
    // turned into false.
    ASBoolean def = sItem->DefaultTrack(item, t);
    return sTracker->GetAction(t) == kADMButtonUpAction ? gAnswerUp && def : def;
}

TEST_F(AdmTest, TrackersSeeDownThenUpAndTheNotificationFollows) {
    ADMDialogRef d = palette();
    ADMItemRef up = make(d, 16, kADMPicturePushButtonType);
    sItem->SetTrackProc(up, RecordTrack);
    sItem->SetNotifyProc(up, DefaultNotifyProc);

    ASSERT_TRUE(input().click("Tetrax", 16, kADMShiftKeyModifier));
    EXPECT_EQ(gEvents, (std::vector<std::string>{"track 1 1", "track 2 1", "notify 16"}));

    gEvents.clear();
    // Press and release are the two halves of a click. The item stays pressed in between, a second
    // press is refused, and so is a release without a press; the notification comes with the
    // release.
    ASSERT_TRUE(input().press("Tetrax", 16));
    EXPECT_EQ(gEvents, std::vector<std::string>{"track 1 0"});
    EXPECT_TRUE(adm().item(up)->pressed);
    EXPECT_FALSE(input().press("Tetrax", 16));
    ASSERT_TRUE(input().release("Tetrax", 16));
    EXPECT_EQ(gEvents, (std::vector<std::string>{"track 1 0", "track 2 0", "notify 16"}));
    EXPECT_FALSE(adm().item(up)->pressed);
    EXPECT_FALSE(input().release("Tetrax", 16));

    gEvents.clear();
    gAnswerUp = false;
    // The click itself succeeds, as the user did perform it; only the notification is held back by
    // the procedure's answer.
    ASSERT_TRUE(input().click("Tetrax", 16));
    gAnswerUp = true;
    EXPECT_EQ(gEvents, (std::vector<std::string>{"track 1 0", "track 2 0"}));

    ADMItemRef box = make(d, 89, kADMTextCheckBoxType);
    sItem->SetNotifyProc(box, RecordNotify);
    gEvents.clear();
    ASSERT_TRUE(input().click("Tetrax", 89));
    ASSERT_TRUE(input().click("Tetrax", 89));
    ASSERT_EQ(gEvents.size(), 2u);
    EXPECT_EQ(gEvents[0].back(), '1'); // toggled before the notification
    EXPECT_EQ(gEvents[1].back(), '0');
}

TEST_F(AdmTest, UserInputIsRefusedAsTheScreenWouldRefuseIt) {
    ADMDialogRef d = palette();
    ADMItemRef field = make(d, 11, kADMSpinEditType);
    ADMItemRef slider = make(d, 15, kADMSliderType);
    sItem->SetMinFloatValue(slider, -180);
    sItem->SetMaxFloatValue(slider, 180);
    sItem->SetNotifyProc(slider, RecordNotify);
    sItem->SetNotifyProc(field, RecordNotify);

    // Each obstacle is lifted before the next is set up, so every refusal has a single cause that
    // its message can be checked against.
    sItem->Show(field, false);
    EXPECT_NE(input().type_text("Tetrax", 11, "1").error.find("masqué"), std::string::npos);
    sItem->Show(field, true);
    sItem->Enable(field, false);
    EXPECT_NE(input().step("Tetrax", 11, 1, false).error.find("désactivé"), std::string::npos);
    sItem->Enable(field, true);
    // Each kind of item takes its own verbs: a field cannot be clicked or slid, and a slider takes
    // no typed text. A dialog name that is not open is refused as well.
    EXPECT_FALSE(input().click("Tetrax", 11));
    EXPECT_FALSE(input().slide("Tetrax", 11, 3, true));
    EXPECT_FALSE(input().type_text("Tetrax", 15, "3"));
    EXPECT_FALSE(input().type_text("Absent", 15, "3"));
    EXPECT_FALSE(input().menu("Absent", 0));
    sDialog->Show(d, false);
    EXPECT_FALSE(input().focus("Tetrax", 11));
    sDialog->Show(d, true);
    EXPECT_TRUE(gEvents.empty());

    // In points, one millimetre for the small step and one centimetre for the large one. The field
    // has no value yet and counts from zero: two large steps give 56.692914, then 30 small ones
    // back would reach about -28.3 and stop at 0.
    sItem->SetSmallIncrement(field, 2.8346457f);
    sItem->SetLargeIncrement(field, 28.346457f);
    sItem->SetMinFloatValue(field, 0);
    ASSERT_TRUE(input().step("Tetrax", 11, 2, true));
    EXPECT_FLOAT_EQ(sItem->GetFloatValue(field), 56.692914f);
    ASSERT_TRUE(input().step("Tetrax", 11, -30, false)); // clamped at the minimum
    EXPECT_FLOAT_EQ(sItem->GetFloatValue(field), 0);
    ASSERT_TRUE(input().step("Tetrax", 11, -1, false)); // already there: nothing sent
    EXPECT_EQ(gEvents.size(), 2u);

    gEvents.clear();
    // The last argument tells whether the slide is finished: false sends the intermediate
    // notifier, true the user-changed one. The 400 is held to the maximum of 180.
    ASSERT_TRUE(input().slide("Tetrax", 15, 90, false));
    ASSERT_TRUE(input().slide("Tetrax", 15, 400, true));
    ASSERT_EQ(gEvents.size(), 2u);
    EXPECT_EQ(gEvents[0].rfind("notify 15 ADM Intermediate Changed Notifier 90", 0), 0u) << gEvents[0];
    EXPECT_EQ(gEvents[1].rfind("notify 15 ADM User Changed Notifier 180", 0), 0u) << gEvents[1];

    ASSERT_TRUE(input().focus("Tetrax", 11));
    sItem->SelectAll(field);
    EXPECT_EQ(adm().to_json()["dialogs"][0]["focus"], 11);
    EXPECT_EQ(adm().to_json()["dialogs"][0]["selectAll"], true);
}

// ---------------------------------------------------------------------------------------------------
// Drawing.

ADMDrawerRef gKeptDrawer;
// Uses each drawer call once, so the display list can be compared as a whole. DefaultDraw and the
// unknown icon add no entry, which leaves nine.
void DrawEverything(ADMDialogRef d, ADMDrawerRef dr) {
    // Kept beyond the call on purpose, so the test can show that a drawer is valid only while its
    // draw procedure runs.
    gKeptDrawer = dr;
    sDialog->DefaultDraw(d, dr);
    // Top, left, bottom, right here, but the display list writes left, top, right, bottom:
    // [170,47,206,57]. Points are swapped in the same way, so {75, 20} appears as [20,75].
    ASRect box{47, 170, 57, 206};
    sDrawer->ClearRect(dr, &box);
    sDrawer->SetFont(dr, kADMPaletteSmallFont);
    sDrawer->SetADMColor(dr, kADMShadowColor);
    sDrawer->FillRect(dr, &box);
    sDrawer->FrameRect(dr, &box);
    ASPoint a{75, 20}, b{75, 72};
    sDrawer->DrawLine(dr, &a, &b);
    ADMIconRef icon = sIcon->GetFromResource(sDialog->GetPluginRef(d), 1032, 0);
    ASPoint at{11, 2};
    sDrawer->DrawIcon(dr, icon, &at);
    ADMIconRef none = sIcon->GetFromResource(sDialog->GetPluginRef(d), 4242, 0);
    sDrawer->DrawIcon(dr, none, &at); // unknown icons draw nothing
    sDrawer->DrawTextInRect(dr, utf8_to_macroman("28°").c_str(), &box);
    ASPoint base{106, 24};
    sDrawer->DrawText(dr, "*", &base);
    gEvents.push_back("draw");
}

void DrawsNothing(ADMItemRef, ADMDrawerRef) { gEvents.push_back("item draw"); }

TEST_F(AdmTest, RedrawRecordsDisplayListsOfInvalidShownDialogs) {
    // Created directly because palette() would show it at once, and the first redraw must meet a
    // hidden dialog.
    ADMDialogRef d = sDialog->Create(kPlugin, "Tetrax", 16400, kADMTabbedFloatingDialogStyle, nullptr, nullptr, 0);
    sDialog->SetDrawProc(d, DrawEverything);
    ADMItemRef zone = make(d, 4, kADMPictureRadioButtonType);
    sItem->SetDrawProc(zone, DrawsNothing);

    adm().redraw_invalid();
    EXPECT_TRUE(gEvents.empty()); // hidden
    // Showing the dialog leaves it invalid, so the next redraw draws it and then its item; the one
    // after finds nothing to do.
    sDialog->Show(d, true);
    adm().redraw_invalid();
    adm().redraw_invalid(); // nothing invalid any more
    EXPECT_EQ(gEvents, (std::vector<std::string>{"draw", "item draw"}));

    const nlohmann::json j = adm().to_json()["dialogs"][0];
    EXPECT_EQ(j["display"], nlohmann::json::parse(R"([
        {"op":"erase","rect":[170,47,206,57]}, {"op":"font","code":13}, {"op":"admColor","code":6},
        {"op":"fillRect","rect":[170,47,206,57]}, {"op":"frameRect","rect":[170,47,206,57]},
        {"op":"line","from":[20,75],"to":[72,75]}, {"op":"icon","id":1032,"at":[2,11]},
        {"op":"textInRect","text":"28°","rect":[170,47,206,57],"h":1,"v":1},
        {"op":"textAt","text":"*","at":[24,106]}])"));
    EXPECT_EQ(j["items"][0]["customDraw"], true);
    EXPECT_TRUE(j["items"][0]["display"].empty());

    host.log.quiet = true;
    sDrawer->SetFont(gKeptDrawer, 2); // after the call: misuse, nothing recorded
    EXPECT_EQ(host.log.misuses().size(), 1u);
    // Drawing again adds two events, making four, while the display list stays at nine entries:
    // each drawing replaces the list instead of adding to it.
    sDialog->Invalidate(d);
    sDialog->Update(d);
    EXPECT_EQ(gEvents.size(), 4u);
    EXPECT_EQ(adm().to_json()["dialogs"][0]["display"].size(), 9u);
}

// ---------------------------------------------------------------------------------------------------
// Plug-in procedures run as plug-in code.

void Throws(ADMItemRef, ADMNotifierRef) {
    gEvents.push_back(host::current().activePlugin == kPlugin ? "active" : "inactive");
    throw std::runtime_error("boom");
}

TEST_F(AdmTest, ProceduresRunWithTheirPluginActiveAndExceptionsStayInside) {
    ADMDialogRef d = palette();
    sItem->SetNotifyProc(make(d, 1, kADMTextPushButtonType), Throws);
    host.log.quiet = true;
    // The click still counts as done although the procedure threw. The exception ends up as one
    // logged misuse, and the active plug-in is reset even on this way out.
    EXPECT_TRUE(input().click("Tetrax", 1));
    EXPECT_EQ(gEvents, std::vector<std::string>{"active"});
    EXPECT_EQ(host.activePlugin, nullptr);
    ASSERT_EQ(host.log.misuses().size(), 1u);
    EXPECT_NE(host.log.misuses()[0].find("boom"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------------
// Basic suite, icons, dialog groups and the platform sound.

TEST_F(AdmTest, BasicSuiteStringsScreenAndCursor) {
    // The title is 14 characters in MacRoman and fits with its terminator. In UTF-8 the bullet
    // takes three bytes, and the text would no longer fit.
    char buf[16];
    ASSERT_EQ(sBasic->GetIndexString(kPlugin, 16600, 1, buf, sizeof buf), kNoErr);
    EXPECT_EQ(std::string(buf), utf8_to_macroman("MRV•Tetrax 2.3"));
    // A size of 6 leaves room for five characters and the terminator, which "Trace" fills exactly.
    ASSERT_EQ(sBasic->GetIndexString(kPlugin, 16600, 2, buf, 6), kNoErr);
    EXPECT_EQ(std::string(buf), "Trace");
    EXPECT_EQ(sBasic->GetIndexString(kPlugin, 16600, 3, buf, sizeof buf), kNotFoundErr);
    // The failed lookup must empty the buffer, which still held "Trace" from the call before.
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(sBasic->GetIndexString(kPlugin, 1, 1, buf, sizeof buf), kNotFoundErr);

    ASRect screen;
    ASSERT_EQ(sBasic->GetMainScreenBounds(&screen), kNoErr);
    EXPECT_EQ(screen.bottom, 800);
    EXPECT_EQ(screen.right, 1280);

    EXPECT_EQ(sBasic->SetPlatformCursor(kPlugin, 1204), kNoErr);
    EXPECT_EQ(host.record.cursor, 1204);
    EXPECT_EQ(sBasic->SetPlatformCursor(kPlugin, 999), kNotFoundErr);
    EXPECT_EQ(host.record.cursor, 1204);
    // Makes the next call of this suite function fail with the given code; the final 1 is the
    // number of calls affected. The recorded cursor must not change, although 1200 was asked for.
    host.faults.fail(kADMBasicSuiteName, "SetPlatformCursor", kBadParameterErr, 1);
    EXPECT_EQ(sBasic->SetPlatformCursor(kPlugin, 1200), kBadParameterErr);
    EXPECT_EQ(host.record.cursor, 1204);
}

TEST_F(AdmTest, IconsGroupsAndTheClickSound) {
    ADMIconRef a = sIcon->GetFromResource(kPlugin, 1010, 0);
    ADMIconRef b = sIcon->GetFromResource(kPlugin, 1010, 0);
    // Asking twice for one resource gives the same reference, yet each request is matched by its
    // own Destroy below.
    EXPECT_EQ(a, b);
    EXPECT_EQ(sIcon->GetType(a), kADMVectorIconType);
    EXPECT_EQ(sIcon->GetWidth(a), 16);
    EXPECT_EQ(sIcon->GetType(sIcon->GetFromResource(kPlugin, 1001, 0)), kADMVectorIconType); // a picture
    EXPECT_EQ(sIcon->GetType(sIcon->GetFromResource(kPlugin, 77, 0)), kADMUnknownIconType);
    ADMDialogRef d = palette();
    sDialog->SetIcon(d, false, a);
    sDialog->SetIcon(d, true, sIcon->GetFromResource(kPlugin, 1011, 0));
    sIcon->Destroy(a);
    sIcon->Destroy(b);
    // The destroyed icon no longer has a resource ID, but the dialog it was given to still reports
    // 1010.
    EXPECT_EQ(adm().icon_resource_id(a), 0);
    EXPECT_EQ(adm().to_json()["dialogs"][0]["icons"], nlohmann::json::parse("[1010, 1011]"));

    const char* name = nullptr;
    int32_t code = 0;
    ASSERT_EQ(sGroup->SetDialogGroupInfo(d, "SDK Dialogs", 7168), kNoErr);
    ASSERT_EQ(sGroup->GetDialogGroupInfo(d, &name, &code), kNoErr);
    EXPECT_STREQ(name, "SDK Dialogs");
    EXPECT_EQ(code, 7168);
    host.log.quiet = true;
    // Unlike the item calls on null, a null dialog here gives an error code.
    EXPECT_EQ(sGroup->GetDialogGroupInfo(nullptr, &name, &code), kBadHandleErr);

    EXPECT_EQ(TXGetResource(kTXSoundResType, 9001), nullptr); // no plug-in code running
    // TXGetResource has no plug-in argument; it looks in the resources of the plug-in that is
    // active, so the test has to set one.
    host.activePlugin = kPlugin;
    TXResourceHandle click = TXGetResource(kTXSoundResType, 9001);
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(TXGetResource(kTXSoundResType, 9002), nullptr);
    EXPECT_EQ(TXPlaySoundResource(nullptr, click, true), 0);
    EXPECT_NE(TXPlaySoundResource(nullptr, nullptr, true), 0);
    TXReleaseResource(click);
    // One release brings the count to zero, so the failed request for 9002 opened no handle.
    EXPECT_EQ(host.resources->open_handles(), 0u);
    EXPECT_EQ(host.record.sounds, std::vector<int32_t>{9001});
}

} // namespace

TEST_F(AdmTest, APlatformFaultKeepsTheSoundFromPlaying) {
    // The platform library answers through the same checked call layer as every suite, so a test can
    // make it fail like any other.
    host.activePlugin = kPlugin;
    TXResourceHandle click = TXGetResource(kTXSoundResType, 9001);
    ASSERT_NE(click, nullptr);
    // The injected code does not come through as such: the platform function answers with its own
    // -1. The sound must not be recorded either.
    host.faults.fail("Platform", "TXPlaySoundResource", kCantHappenErr, 1);
    EXPECT_EQ(TXPlaySoundResource(nullptr, click, true), -1);
    EXPECT_TRUE(host.record.sounds.empty());
    EXPECT_EQ(TXPlaySoundResource(nullptr, click, true), 0) << "the fault heals after one call";
    EXPECT_EQ(host.record.sounds, std::vector<int32_t>{9001});
    host.faults.fail("Platform", "TXGetResource", kCantHappenErr, 1);
    // The resource exists and was found above, so null comes from the fault alone. The single
    // release below still brings the open handles to zero, which shows that the failed request
    // took none.
    EXPECT_EQ(TXGetResource(kTXSoundResType, 9001), nullptr);
    TXReleaseResource(click);
    EXPECT_EQ(host.resources->open_handles(), 0u);
}
