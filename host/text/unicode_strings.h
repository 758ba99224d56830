// The host's Unicode strings: the store behind AIUnicodeStringHandle. Content is kept as UTF-8; texts
// cross the interface as Mac Roman and are converted by the suite, not here.
#pragma once

#include "AIUnicodeString.h"
#include <cstddef> // before handles.h, which uses size_t
#include "core/handles.h"

#include <string>
#include <string_view>

namespace host {

class UnicodeStrings {
public:
    // A new string owned by whoever asked for it (the plug-in destroys it through the suite).
    AIUnicodeStringHandle make(std::string_view utf8 = {});
    // Null for a stale, null or foreign handle.
    std::string* find(AIUnicodeStringHandle handle) { return table_.find(handle); }
    const std::string* find(AIUnicodeStringHandle handle) const { return table_.find(from_handle(handle)); }
    bool valid(AIUnicodeStringHandle handle) const { return find(handle) != nullptr; }
    // The content, or an empty text for a bad handle.
    const std::string& utf8(AIUnicodeStringHandle handle) const;
    // False for a bad handle.
    bool destroy(AIUnicodeStringHandle handle) { return table_.erase(from_handle(handle)); }
    // Strings alive: a plug-in that never destroys its strings shows here.
    size_t size() const { return table_.size(); }

private:
    HandleTable<std::string, Kind::UnicodeString> table_;
};

} // namespace host
