// Thin value wrapper around a host tracker reference.
#pragma once

#include "ASTypes.h"

class IADMTracker {
public:
    IADMTracker() : fRef(nullptr) {}
    IADMTracker(ADMTrackerRef ref) : fRef(ref) {}
    operator ADMTrackerRef() const { return fRef; }

private:
    ADMTrackerRef fRef;
};
