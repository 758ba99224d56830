// A host for plug-in unit tests: the real host models and suite tables, with the plug-in's suite
// globals pointed at them and the figure state reset, so that plug-in functions can be called directly.
#pragma once

#include "TetraxGlobals.h"
#include "TetraxSuites.h"
#include "adm/dialog_manager.h"
#include "core/host.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tetrax_test {

// Alerts are answered OK at once, as a user would.
class AnswerAlerts : public host::ModalLoop {
public:
    void run_until(const std::function<bool()>& done) override {
        for (int i = 0; i < 8 && !done(); ++i) host::current().adm->close_alert();
    }
};

class UnitHost : public ::testing::Test {
protected:
    void SetUp() override {
        host_ = std::make_unique<host::Host>();
        host::build_models(*host_);
        host_->modal = &answer_;
        acquire(kAIRealMathSuiteName, kAIRealMathSuiteVersion, &sAIRealMath);
        acquire(kAIArtSuiteName, kAIArtSuiteVersion, &sAIArt);
        acquire(kAIPathSuiteName, kAIPathSuiteVersion, &sAIPath);
        acquire(kAITransformArtSuiteName, kAITransformArtSuiteVersion, &sAITransformArt);
        acquire(kADMBasicSuiteName, kADMBasicSuiteVersion, &sADMBasic);
        acquire(kADMDialogSuiteName, kADMDialogSuiteVersion, &sADMDialog);
        acquire(kADMItemSuiteName, kADMItemSuiteVersion, &sADMItem);
        acquire(kAIPreferenceSuiteName, kAIPreferenceSuiteVersion, &sAIPreference);
        ResetFigure();
    }

    void TearDown() override {
        // Strict: the plug-in code never misuses the interface.
        for (const std::string& line : host_->log.misuses()) ADD_FAILURE() << line;
        for (auto& [name, version] : acquired_) host_->registry.release(name.c_str(), version);
        acquired_.clear();
        host_.reset();
    }

    // Every process-wide variable of the figure back to its load-time value, at scale 1.
    static void ResetFigure() {
        for (AIPathSegment& s : Sommet) s = AIPathSegment{};
        CoteUn = CoteDeux = CoteTrois = CoteQuatre = DiagoUn = DiagoDeux = 0;
        AngleRotation = Aire = AngleBAC = AngleBCA = AngleABC = 0;
        NbPoints = 0;
        EstCarre = EstRectangle = EstLosange = EstParallelogramme = false;
        TraceImmediat = DiagoUnActive = TracePossible = TetraxExiste = GroupeCree = AlerteOuverte = false;
        AHGroupe = AHGuide = AHTetrax = nullptr;
        PaletteFlo = nullptr;
        EchelleNum = EchelleDen = Echelle = 1;
    }

    static void SetVertex(int i, float h, float v) {
        AIRealPoint p = {h, v};
        Sommet[i].p = Sommet[i].in = Sommet[i].out = p;
    }

    host::Host& host() { return *host_; }

private:
    template <typename Suite> void acquire(const char* name, int32_t version, Suite** global) {
        const void* table = nullptr;
        ASSERT_EQ(host_->registry.acquire(name, version, &table), kNoErr) << name;
        *global = static_cast<Suite*>(const_cast<void*>(table));
        acquired_.emplace_back(name, version);
    }

    AnswerAlerts answer_;
    std::unique_ptr<host::Host> host_;
    std::vector<std::pair<std::string, int32_t>> acquired_;
};

} // namespace tetrax_test
