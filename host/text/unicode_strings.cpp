// The host's Unicode string store.
#include "text/unicode_strings.h"

namespace host {

// Puts new strings in the handle table and reads them back by reference; a handle that finds
// nothing gets one shared empty string.
AIUnicodeStringHandle UnicodeStrings::make(std::string_view utf8) {
    auto [id, text] = table_.emplace(utf8);
    (void)text;
    return to_handle<AIUnicodeStringHandle>(id);
}

const std::string& UnicodeStrings::utf8(AIUnicodeStringHandle handle) const {
    static const std::string empty;
    const std::string* s = find(handle);
    return s ? *s : empty;
}

} // namespace host
