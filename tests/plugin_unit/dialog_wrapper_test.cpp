// The dialog wrapper on the real host's dialog manager: who owns a modeless and a modal object, and
// that neither the host nor the wrapper destroys a dialog or an object twice.
#include "BaseADMDialog.h"
#include "adm/dialog_manager.h"
#include "unit_host.h"

namespace {

using tetrax_test::UnitHost;

// The tallies live outside the probe, so a test can still read them once the object has been
// deleted. Declare one before its probe and let it outlive the probe, which keeps only a
// reference.
struct Counts {
    int inits = 0, destroys = 0, deleted = 0, draws = 0;
};

class Probe : public BaseADMDialog {
public:
    explicit Probe(Counts& counts, ASErr initResult = kNoErr) : fCounts(counts), fInitResult(initResult) {}
    ~Probe() override { ++fCounts.deleted; }
    ASErr Init() override {
        // The call is counted and the base set-up run before the scripted result is returned, so
        // even an initialisation meant to fail has gone through BaseADMDialog::Init.
        ++fCounts.inits;
        BaseADMDialog::Init();
        return fInitResult;
    }
    void Destroy() override { ++fCounts.destroys; }
    void Draw(IADMDrawer) override { ++fCounts.draws; }
    // Answering true each time means that a false from TrackProc can only come from the wrapper
    // itself.
    bool Track(IADMTracker) override { return true; }

private:
    Counts& fCounts;
    ASErr fInitResult;
};

// Ends every modal run at once, as a click on OK would.
class ClickOK : public host::ModalLoop {
public:
    // Stands in for the event loop: the dialog named "modal" is ended with the default item, which
    // is then the value Modal returns. The check on done() shows that ending the dialog is enough
    // to let the loop finish.
    void run_until(const std::function<bool()>& done) override {
        host::DialogManager& adm = *host::current().adm;
        if (host::AdmDialog* d = adm.dialog(adm.find("modal"))) adm.end_modal(*d, kADMDefaultItemID);
        EXPECT_TRUE(done());
    }
};

class DialogWrapperTest : public UnitHost {
protected:
    bool exists(ADMDialogRef ref) { return host().adm->dialog(ref) != nullptr; }
    size_t dialogs() { return host().adm->dialog_order().size(); }
};

TEST_F(DialogWrapperTest, DeletingAModelessObjectRemovesItsDialogWithoutCallingItBack) {
    Counts counts;
    auto* probe = new Probe(counts);
    ADMDialogRef ref = probe->Create(nullptr, "Essai", 100, kADMFloatingDialogStyle);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(probe->GetDialogRef(), ref);
    EXPECT_EQ(counts.inits, 1);
    EXPECT_EQ(sADMDialog->GetUserData(ref), probe);

    // The object goes first here and must take its dialog along. One deletion and no Destroy call
    // show that the host did not come back to an object already being destroyed.
    delete probe;
    EXPECT_FALSE(exists(ref));
    EXPECT_EQ(counts.destroys, 0) << "the destroy procedure was cleared before the dialog went";
    EXPECT_EQ(counts.deleted, 1);
}

TEST_F(DialogWrapperTest, TheHostDestroyingAModelessDialogDeletesItsObjectOnce) {
    Counts counts;
    auto* probe = new Probe(counts);
    ADMDialogRef ref = probe->Create(nullptr, "Essai", 100, kADMFloatingDialogStyle);
    ASSERT_NE(ref, nullptr);

    // The host starts the destruction here, and the wrapper deletes the probe in turn. The test
    // must not delete it as well, and from here on reads only the counts and the reference.
    sADMDialog->Destroy(ref);
    EXPECT_FALSE(exists(ref));
    EXPECT_EQ(counts.destroys, 1);
    EXPECT_EQ(counts.deleted, 1);
}

TEST_F(DialogWrapperTest, AModalRunLeavesTheObjectAliveWithANullReference) {
    ClickOK loop;
    host().modal = &loop;
    Counts counts;
    {
        // The probe is on the stack, so a modal run must not delete it as the modeless path does:
        // deleted is 0 inside the braces and 1 after them.
        Probe probe(counts);
        EXPECT_EQ(probe.Modal(nullptr, "Essai", 101), kADMDefaultItemID);
        EXPECT_EQ(probe.GetDialogRef(), nullptr);
        EXPECT_EQ(counts.inits, 1);
        EXPECT_EQ(counts.destroys, 1);
        EXPECT_EQ(counts.deleted, 0);
        EXPECT_EQ(dialogs(), 0u);
    }
    EXPECT_EQ(counts.deleted, 1);
    // The loop is a local object, so the host must drop its pointer before the test returns.
    host().modal = nullptr;
}

TEST_F(DialogWrapperTest, ADialogWithoutItsObjectAndAFailedInitialisation) {
    // No object in the user data: the initialisation answers 'PARM' and the dialog is not built.
    EXPECT_EQ(
        sADMDialog->Create(nullptr, "Orphelin", 102, kADMFloatingDialogStyle, BaseADMDialog::InitProc, nullptr, 0),
        nullptr);
    EXPECT_EQ(BaseADMDialog::InitProc(nullptr), kBadParameterErr);

    // An object whose initialisation fails stays with its creator, unbound.
    Counts counts;
    auto* probe = new Probe(counts, kNotFoundErr);
    EXPECT_EQ(probe->Create(nullptr, "Essai", 103, kADMFloatingDialogStyle), nullptr);
    EXPECT_EQ(counts.deleted, 0);
    EXPECT_EQ(probe->GetDialogRef(), nullptr);
    delete probe;
    EXPECT_EQ(dialogs(), 0u);
}

TEST_F(DialogWrapperTest, DrawingAndTrackingReachOnlyTheBoundDialog) {
    Counts counts;
    auto* probe = new Probe(counts);
    ADMDialogRef ref = probe->Create(nullptr, "Essai", 104, kADMFloatingDialogStyle);
    ASSERT_NE(ref, nullptr);
    ADMDialogRef other = sADMDialog->Create(nullptr, "Autre", 105, kADMFloatingDialogStyle, nullptr, nullptr, 0);
    ASSERT_NE(other, nullptr);
    // Both dialogs now lead to the same object through their user data, so only a comparison with
    // the object's own reference can tell them apart.
    sADMDialog->SetUserData(other, probe); // the object is bound to ref, not to other

    BaseADMDialog::DrawProc(ref, nullptr);
    BaseADMDialog::DrawProc(other, nullptr);
    EXPECT_EQ(counts.draws, 1);
    EXPECT_TRUE(BaseADMDialog::TrackProc(ref, nullptr));
    EXPECT_FALSE(BaseADMDialog::TrackProc(other, nullptr));

    // Clearing the user data first keeps the destruction of this dialog from reaching the probe,
    // which is still bound to ref.
    sADMDialog->SetUserData(other, nullptr);
    sADMDialog->Destroy(other);
    delete probe;
}

} // namespace
