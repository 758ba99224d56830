// Thin value wrapper around a host notifier reference.
#pragma once

#include "ASTypes.h"

class IADMNotifier {
public:
    IADMNotifier() : fRef(nullptr) {}
    IADMNotifier(ADMNotifierRef ref) : fRef(ref) {}
    operator ADMNotifierRef() const { return fRef; }

private:
    ADMNotifierRef fRef;
};
