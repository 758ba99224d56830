// Reading the page's WebSocket messages.
#include "web/page_message.h"

namespace web {

// Sorts one frame by its shape: a string "type" can only mean quit or ping, and anything else must
// carry an integer "id" and a string "line". The result starts out as Error, so a refusal only
// fills in the text and returns.
PageMessage parse_page_message(std::string_view text) {
    using nlohmann::json;
    PageMessage m;
    // With exceptions off, bad JSON comes back as a discarded value, tested next.
    json msg = json::parse(text, nullptr, false);
    if (msg.is_discarded() || !msg.is_object()) {
        m.error = "message illisible : un objet JSON est attendu";
        return m;
    }
    auto type = msg.find("type");
    auto line = msg.find("line");
    auto id = msg.find("id");
    if (type != msg.end() && type->is_string()) {
        const auto& t = type->get_ref<const std::string&>();
        // A quit that also carries a "line" is refused as an unknown type.
        if (t == "quit" && line == msg.end()) {
            m.kind = PageMessage::Quit;
            return m;
        }
        if (t == "ping" && id != msg.end() && id->is_number_integer()) {
            m.kind = PageMessage::Ping;
            m.id = *id;
            return m;
        }
        m.error = "message inconnu : type « " + t + " »";
        return m;
    }
    if (line == msg.end() || !line->is_string() || id == msg.end() || !id->is_number_integer()) {
        m.error = "message inconnu : {\"id\": N, \"line\": \"…\"} attendu";
        return m;
    }
    const auto& textLine = line->get_ref<const std::string&>();
    // The explicit length 3 keeps the NUL in the set; without it the literal would end after
    // "\r\n".
    if (textLine.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
        m.error = "message refusé : une seule ligne est attendue";
        return m;
    }
    m.kind = PageMessage::Line;
    m.id = *id;
    m.line = textLine;
    return m;
}

} // namespace web
