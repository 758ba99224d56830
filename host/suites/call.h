// One suite operation as the plug-in called it. Each trampoline names its operation once, through
// call() and its kin: they inject the armed fault, give the body a Call for its handle checks, and
// turn a misuse code into one line of the host's log (the host's one misbehaviour policy). Codes that
// are ordinary answers (kNotFoundErr and the like) go back to the plug-in unlogged.
//
//   ASErr SetCurrentLayer(AILayerHandle layer) {
//       return call(kSuite, "SetCurrentLayer", [&](Call&) { return doc().set_current_layer(layer); });
//   }
#pragma once

#include "ASTypes.h"
#include "core/host.h"
#include "core/status.h"

#include <string>
#include <type_traits>

namespace host {

// The log's text for a code that means misuse; null for an ordinary answer.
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

class Call {
public:
    Call(const char* suite, const char* op) : host_(current()), suite_(suite), op_(op) {}
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    Host& host() const { return host_; }

    // The code the plug-in gets for a misuse, with its line in the log (one line per call).
    ASErr misuse(ASErr err, const std::string& what) {
        if (!logged_) host_.log.misuse(suite_, op_, what);
        logged_ = true;
        return err;
    }
    // A model's answer: misuse codes are logged (with the model's reason when it gave one).
    ASErr report(Status s) {
        if (s.code == kNoErr || s.answer) return s.code;
        if (s.why) return misuse(s.code, s.why);
        if (const char* what = misuse_text(s.code)) return misuse(s.code, what);
        return s.code;
    }
    // The object a handle named, or null with a misuse line: lookups answer null for a null, stale
    // or foreign handle.
    template <class T> T* check(T* found, const char* what = "stale or foreign handle") {
        if (!found) misuse(kBadHandleErr, what);
        return found;
    }
    // The arguments are usable (no null pointer where one is needed, say); false after a misuse line.
    bool need(bool ok) {
        if (!ok) misuse(kBadParameterErr, misuse_text(kBadParameterErr));
        return ok;
    }

private:
    Host& host_;
    const char* suite_;
    const char* op_;
    bool logged_ = false;
};

// An operation that answers a code: the armed fault, else body(Call&)'s answer, reported.
template <class F> ASErr call(const char* suite, const char* op, F&& body) {
    Call c(suite, op);
    if (ASErr fault = c.host().faults.check(suite, op)) return fault;
    return c.report(body(c));
}

// An operation that answers a value (the ADM suites): fallback when a fault is armed, else body(Call&).
template <class R, class F> R call_value(const char* suite, const char* op, R fallback, F&& body) {
    Call c(suite, op);
    if (c.host().faults.check(suite, op)) return fallback;
    return static_cast<R>(body(c));
}

// An operation that answers nothing: the armed fault skips it.
template <class F> void call_void(const char* suite, const char* op, F&& body) {
    Call c(suite, op);
    if (c.host().faults.check(suite, op)) return;
    body(c);
}

// f(object) or f(object, call), as f takes them: the ADM suites' helpers over one kind of object.
template <class T, class F> decltype(auto) apply_to(F& f, T& object, Call& c) {
    if constexpr (std::is_invocable_v<F&, T&, Call&>) return f(object, c);
    else return f(object);
}

} // namespace host
