// What a model that follows the selection needs of the one that holds it (the editor): the art
// selected and a count that moves when it may have changed. Models that read the selection take
// this, not the editor, so that they need nothing of the tools.
#pragma once

#include "core/handles.h"

#include <cstdint>
#include <vector>

namespace host {

class SelectionSource {
public:
    virtual ~SelectionSource() = default;
    // Top-level art, in the order it was selected.
    virtual std::vector<HandleId> selection() const = 0;
    virtual uint64_t revision() const = 0;
};

} // namespace host
