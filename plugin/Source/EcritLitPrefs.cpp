// The settings in the host's preference store (prefix "MRVTetrax"): loading them at start-up and
// writing the factory settings, which a new user gets on the first start.
#include "EcritLitPrefs.h"

#include "TetraxGlobals.h"
#include "TetraxSuites.h"

#include <cmath>

namespace {

constexpr const char* kPrefixe = "MRVTetrax";

// clang-format off
const char* const kClesBooleennes[] = { "OutilsGroupe", "Son", "MontreAnno", "Calque" };
const char* const kClesReelles[]    = { "EchelleNum", "EchelleDen", "EchelleNumPersoReal", "EchelleDenPersoReal" };
// clang-format on

// A store that holds none of the settings has never seen the plug-in.
bool PremierDemarrage() {
    for (const char* cle : kClesBooleennes) {
        ASBoolean b = kASFalse;
        if (sAIPreference->GetBooleanPreference(kPrefixe, cle, &b) == kNoErr) return false;
    }
    for (const char* cle : kClesReelles) {
        double r = 0;
        if (sAIPreference->GetRealPreference(kPrefixe, cle, &r) == kNoErr) return false;
    }
    return true;
}

// A scale term below its bound (an absent key reads as 0) becomes 1; so does one above what a custom
// term may be, or one that is not a number the drawing could use.
void LitEchelle(const char* cle, AIReal* terme, double borne) {
    double valeur = 0;
    sAIPreference->GetRealPreference(kPrefixe, cle, &valeur);
    *terme = static_cast<AIReal>(valeur);
    if (static_cast<double>(*terme) < borne || *terme > kTermeEchelleMax || !std::isfinite(*terme)) *terme = 1;
}

} // namespace

void LitPrefs() {
    if (PremierDemarrage()) EcritPrefs();

    OutilsGroupe = false;
    sAIPreference->GetBooleanPreference(kPrefixe, "OutilsGroupe", &OutilsGroupe);
    sAIPreference->GetBooleanPreference(kPrefixe, "Son", &SonDefaut);
    sAIPreference->GetBooleanPreference(kPrefixe, "MontreAnno", &MontreAnnotationsDefaut);
    sAIPreference->GetBooleanPreference(kPrefixe, "Calque", &CalqueSepareDefaut);

    LitEchelle("EchelleNum", &EchelleNumDefaut, 1.0);
    LitEchelle("EchelleDen", &EchelleDenDefaut, 1.0);
    LitEchelle("EchelleNumPersoReal", &EchelleNumPerso, kTermeEchelleMin);
    LitEchelle("EchelleDenPersoReal", &EchelleDenPerso, kTermeEchelleMin);
}

void EcritPrefs() {
    OutilsGroupe = false;
    sAIPreference->PutBooleanPreference(kPrefixe, "OutilsGroupe", OutilsGroupe);

    // A store that refuses a real is not worth filling further.
    EchelleNumDefaut = 1;
    if (sAIPreference->PutRealPreference(kPrefixe, "EchelleNum", EchelleNumDefaut) != kNoErr) return;
    EchelleDenDefaut = 1;
    if (sAIPreference->PutRealPreference(kPrefixe, "EchelleDen", EchelleDenDefaut) != kNoErr) return;
    EchelleNumPerso = 3;
    if (sAIPreference->PutRealPreference(kPrefixe, "EchelleNumPersoReal", EchelleNumPerso) != kNoErr) return;
    EchelleDenPerso = 7;
    if (sAIPreference->PutRealPreference(kPrefixe, "EchelleDenPersoReal", EchelleDenPerso) != kNoErr) return;

    SonDefaut = true;
    sAIPreference->PutBooleanPreference(kPrefixe, "Son", SonDefaut);
    MontreAnnotationsDefaut = true;
    sAIPreference->PutBooleanPreference(kPrefixe, "MontreAnno", MontreAnnotationsDefaut);
    CalqueSepareDefaut = false;
    if (sAIPreference->PutBooleanPreference(kPrefixe, "Calque", CalqueSepareDefaut) != kNoErr) return;

    sAIPreference->PutBooleanPreference(kPrefixe, "kADM_DPVisibleStr", kASTrue);
    sAIPreference->PutIntegerPreference(kPrefixe, "TaillePalette", 1);
}
