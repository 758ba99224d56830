// Compiled by the tests, not built: with TX_RIGHT_KIND an art handle is looked up in the art table
// and this must compile; without it a tool handle is, and the compiler must refuse the lookup.
#include "core/handles.h"

int main() {
    host::HandleTable<int, host::Kind::Art> arts;
#ifdef TX_RIGHT_KIND
    AIArtHandle handle = nullptr;
#else
    AIToolHandle handle = nullptr;
#endif
    return arts.find(handle) != nullptr;
}
