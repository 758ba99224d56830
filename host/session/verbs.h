// The verbs of the input lines as one table (PROTOCOL.md lists the same verbs): what each takes,
// when it is taken, what it touches besides its own model, and its handler.
#pragma once

#include "session/session.h"
#include "session/words.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace host {

struct Verb {
    // Whether the line is taken while a modal dialog or an alert is open.
    enum class Modal : uint8_t {
        Refused,   // never
        Taken,     // always (it answers the modal, or only looks)
        Addressed, // when its DIALOG word (the second) names the open modal, or is "modal"
    };

    std::string_view name;
    std::string_view usage;     // the line's form, in the answer to a malformed one
    uint8_t minWords, maxWords; // the verb included
    Modal modal;
    bool refreshesMenus; // the plug-ins update their menu items afterwards (no modal open)
    // The labels and the dialogs are drawn again: what the plug-in draws there may change with its
    // own state, without the document or a field.
    bool redraws;
    // The word (by index) that names a file on this machine, when the line has it; 0: none. Such a
    // line is for scripts, not for the page.
    uint8_t pathWord;
    Outcome (Session::*run)(const Words& words);
    // Undo (history.h). logged: the line enters the session's input log, replayed when a state is
    // rebuilt (lines that change what the user sees or what a plug-in holds; not looks at the state,
    // files written, or undo itself). runKey: of lines in a row with the same non-empty key
    // only the last is kept (mouse moves...); null: none. step: the name of the undo step the line
    // commits once it has succeeded outside any modal ("" when this one commits none); null: the
    // verb never commits one (its lines join the next step).
    bool logged;
    std::string (*runKey)(const Words& words);
    std::string (Session::*step)(const Words& words) const;

    bool names_path(const Words& words) const { return pathWord != 0 && words.size() > pathWord; }
};

// Every verb, in PROTOCOL.md's order.
std::span<const Verb> verbs();
// The verb's row; null for an unknown verb.
const Verb* find_verb(std::string_view name);
// Whether the input log could hold this line: a logged verb in its form, with no word naming a file.
// A log read back from a file runs nothing else.
bool kept_in_log(std::string_view line);

} // namespace host
