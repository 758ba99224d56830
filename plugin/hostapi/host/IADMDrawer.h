// Thin value wrapper around a host drawer reference.
#pragma once

#include "ASTypes.h"

class IADMDrawer {
public:
    IADMDrawer() : fRef(nullptr) {}
    IADMDrawer(ADMDrawerRef ref) : fRef(ref) {}
    operator ADMDrawerRef() const { return fRef; }

private:
    ADMDrawerRef fRef;
};
