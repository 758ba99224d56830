// The misbehaviour policy in one place for suite trampolines: a code that means the plug-in misused
// the interface gets a line in the host's log, then goes back to the plug-in unchanged.
#pragma once

#include "ASTypes.h"
#include "core/host.h"

namespace host {

inline const char* misuse_text(ASErr err) {
    switch (err) {
    case kBadHandleErr: return "poignée périmée, nulle ou étrangère";
    case kNotFiniteErr: return "valeur non finie refusée";
    case kOutOfRangeErr: return "indice hors limites";
    case kBadParameterErr: return "paramètre invalide";
    case kWrongPhaseErr: return "appel hors de la phase permise";
    default: return nullptr;
    }
}

// Logs misuse codes (not kNotFoundErr and the like, which are ordinary answers) and returns err.
inline ASErr report(const char* suite, const char* op, ASErr err) {
    if (err != kNoErr)
        if (const char* what = misuse_text(err)) current().log.misuse(suite, op, what);
    return err;
}

} // namespace host
