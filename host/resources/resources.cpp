// Reading of resource manifests, with the folder kept as a boundary no entry can cross.
#include "resources/resources.h"

#include "core/log.h"
#include "core/paths.h"
#include "text/macroman.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>

namespace host {
namespace fs = std::filesystem;

namespace {

// The ID of a manifest key ("16050"); nullopt for anything else.
std::optional<int32_t> parse_id(const std::string& key) {
    // std::from_chars takes no leading space or plus sign and stops at the first non-digit, so the
    // whole key counts only when p reaches e: "16050" gives 16050, "16050x" gives nullopt. A
    // number beyond 32 bits is refused through ec; a minus sign is accepted.
    int32_t v = 0;
    const char* b = key.data();
    const char* e = b + key.size();
    auto [p, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || p != e || key.empty()) return std::nullopt;
    return v;
}

// rel resolved inside root (core/paths.h), or nullopt.
std::optional<fs::path> inside(const fs::path& root, const std::string& rel) { return regular_file_below(root, rel); }

// Builds the start of a warning about one entry, such as ".../manifest.json : sounds 128".
std::string where(const fs::path& manifest, const char* section, const std::string& key) {
    return manifest.string() + " : " + section + " " + key;
}

} // namespace

// The match is exact and case-sensitive: "Icon" gives nullopt.
std::optional<ResourceKind> resource_kind(std::string_view word) {
    if (word == "picture") return ResourceKind::Picture;
    if (word == "icon") return ResourceKind::Icon;
    if (word == "cursor") return ResourceKind::Cursor;
    if (word == "sound") return ResourceKind::Sound;
    return std::nullopt;
}

// The table's functions look up the current session's Resources at each call, so installing it
// hands over no pointer to this object.
Resources::Resources(Log* log) : log_(log) { install_platform(true); }

Resources::~Resources() { install_platform(false); }

// Everything is gathered in a local Folder and stored only at the end, so a load that returns
// false leaves the plug-in with no resources, the earlier ones included. A bad section or entry is
// dropped without failing the rest.
bool Resources::load(SPPluginRef plugin, const fs::path& folderPath) {
    // Also takes the plug-in out of order_, which keeps it listed once after the push_back below;
    // a reloaded plug-in therefore moves to the end of the lookup order.
    unload(plugin);
    const fs::path manifest = folderPath / "manifest.json";
    std::ifstream in(manifest, std::ios::binary);
    if (!in) {
        warning("pas de ressources : lecture impossible de " + manifest.string());
        return false;
    }
    std::stringstream buf;
    buf << in.rdbuf();
    // With exceptions turned off, a syntax error comes back as a discarded value, which the next
    // test catches.
    nlohmann::json j = nlohmann::json::parse(buf.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        warning("pas de ressources : " + manifest.string() + " n'est pas un objet JSON");
        return false;
    }
    std::error_code ec;
    Folder f;
    // Resolves links and relative parts once, so that every "file" entry below is checked against
    // the folder's real location. The error-code form reports failure without throwing.
    f.root = fs::canonical(folderPath, ec);
    if (ec) {
        warning("pas de ressources : " + folderPath.string() + " (" + ec.message() + ")");
        return false;
    }

    // An absent section is normal and stays silent; one of the wrong type is warned about and then
    // treated as absent. The pointer returned points into j and lives no longer than it.
    auto section = [&](const char* name) -> const nlohmann::json* {
        auto it = j.find(name);
        if (it == j.end()) return nullptr;
        if (!it->is_object()) {
            warning(manifest.string() + " : « " + std::string(name) + " » n'est pas un objet, ignoré");
            return nullptr;
        }
        return &*it;
    };

    if (const nlohmann::json* s = section("strings")) {
        for (auto& [key, list] : s->items()) {
            auto id = parse_id(key);
            if (!id || !list.is_array()) {
                warning(where(manifest, "strings", key) + " : ignoré (il faut un numéro et une liste)");
                continue;
            }
            std::vector<std::string> entries;
            // An element that is not a string still takes a place, as an empty text, because
            // plug-ins address entries by position: in ["a", 5, "b"], "b" stays entry 3.
            for (const auto& e : list)
                entries.push_back(e.is_string() ? utf8_to_macroman(e.get<std::string>()) : std::string());
            f.strings[*id] = std::move(entries);
        }
    }
    if (const nlohmann::json* s = section("menus")) {
        for (auto& [key, list] : s->items()) {
            auto id = parse_id(key);
            if (!id || !list.is_array()) {
                warning(where(manifest, "menus", key) + " : ignoré (il faut un numéro et une liste)");
                continue;
            }
            std::vector<MenuResourceEntry> entries;
            for (const auto& e : list) {
                // An element that is neither a string nor an object stays an empty entry, so the
                // positions of the following ones hold.
                MenuResourceEntry m;
                if (e.is_string()) {
                    m.text = e.get<std::string>();
                } else if (e.is_object()) {
                    m.text = e.value("text", std::string());
                    m.separator = e.value("separator", false);
                }
                // Applies to both forms, "-" alone and {"text": "-"}; the text itself is kept.
                if (m.text == "-") m.separator = true;
                m.text = utf8_to_macroman(m.text);
                entries.push_back(std::move(m));
            }
            f.menus[*id] = std::move(entries);
        }
    }
    // Pictures, icons and cursors share this form; hotspot is true for cursors only, so the field
    // is ignored elsewhere.
    auto readImages = [&](const char* name, std::map<int32_t, ImageResource>& out, bool hotspot) {
        const nlohmann::json* s = section(name);
        if (!s) return;
        for (auto& [key, e] : s->items()) {
            auto id = parse_id(key);
            if (!id || !e.is_object() || !e.contains("file") || !e["file"].is_string()) {
                warning(where(manifest, name, key) + " : ignoré (il faut un numéro et un « file »)");
                continue;
            }
            auto file = inside(f.root, e["file"].get<std::string>());
            if (!file) {
                warning(where(manifest, name, key) + " : ignoré (fichier absent ou hors du dossier des ressources)");
                continue;
            }
            ImageResource r;
            r.file = *file;
            // A size that is missing or not an integer (12.5, "12") counts as 0 and does not drop
            // the image.
            auto num = [&e = e](const char* k) {
                return e.contains(k) && e[k].is_number_integer() ? e[k].get<int32_t>() : 0;
            };
            r.width = num("width");
            r.height = num("height");
            // The hotspot is taken as a pair or not at all: [3, 4.5] leaves it at 0, 0.
            if (hotspot && e.contains("hotspot") && e["hotspot"].is_array() && e["hotspot"].size() == 2 &&
                e["hotspot"][0].is_number_integer() && e["hotspot"][1].is_number_integer()) {
                r.hotspotX = e["hotspot"][0].get<int32_t>();
                r.hotspotY = e["hotspot"][1].get<int32_t>();
            }
            // Keys that parse to the same ID, such as "7" and "07", share one slot, and the last
            // one read wins.
            out[*id] = std::move(r);
        }
    };
    readImages("pictures", f.pictures, false);
    readImages("icons", f.icons, false);
    readImages("cursors", f.cursors, true);
    if (const nlohmann::json* s = section("sounds")) {
        for (auto& [key, e] : s->items()) {
            auto id = parse_id(key);
            if (!id || !e.is_object() || !e.contains("file") || !e["file"].is_string()) {
                warning(where(manifest, "sounds", key) + " : ignoré (il faut un numéro et un « file »)");
                continue;
            }
            auto file = inside(f.root, e["file"].get<std::string>());
            if (!file) {
                warning(where(manifest, "sounds", key) +
                        " : ignoré (fichier absent ou hors du dossier des ressources)");
                continue;
            }
            f.sounds[*id] = *file;
        }
    }
    folders_[plugin] = std::move(f);
    order_.push_back(plugin);
    return true;
}

void Resources::warning(const std::string& what) const {
    if (log_) log_->warning(what);
}

// Does nothing for a plug-in that was never loaded, which lets load() call it every time. Sound
// handles already open stay in handles_.
void Resources::unload(SPPluginRef plugin) {
    folders_.erase(plugin);
    std::erase(order_, plugin);
}

bool Resources::has(SPPluginRef plugin) const { return folders_.count(plugin) != 0; }

// The pointer, like those the lookups below return from it, holds until this plug-in is unloaded
// or loaded again.
const Resources::Folder* Resources::folder(SPPluginRef plugin) const {
    auto it = folders_.find(plugin);
    return it == folders_.end() ? nullptr : &it->second;
}

// Sounds are stored as bare paths, not ImageResource records, so they have no map to give here.
const std::map<int32_t, ImageResource>* Resources::images(const Folder& f, ResourceKind kind) const {
    switch (kind) {
    case ResourceKind::Picture: return &f.pictures;
    case ResourceKind::Icon: return &f.icons;
    case ResourceKind::Cursor: return &f.cursors;
    case ResourceKind::Sound: return nullptr;
    }
    return nullptr;
}

// Index 3 of a three-entry list reads element 2; 0 and 4 give null. The test for index < 1 must
// come first: 0 would pass the size test and then wrap around when 1 is subtracted.
const std::string* Resources::string_entry(SPPluginRef plugin, int32_t listID, int32_t index) const {
    const Folder* f = folder(plugin);
    if (!f || index < 1) return nullptr;
    auto it = f->strings.find(listID);
    if (it == f->strings.end() || static_cast<size_t>(index) > it->second.size()) return nullptr;
    return &it->second[static_cast<size_t>(index) - 1];
}

const std::vector<MenuResourceEntry>* Resources::menu(SPPluginRef plugin, int32_t menuID) const {
    const Folder* f = folder(plugin);
    if (!f) return nullptr;
    auto it = f->menus.find(menuID);
    return it == f->menus.end() ? nullptr : &it->second;
}

const ImageResource* Resources::image(SPPluginRef plugin, ResourceKind kind, int32_t id) const {
    const Folder* f = folder(plugin);
    if (!f) return nullptr;
    const auto* m = images(*f, kind);
    if (!m) return nullptr;
    auto it = m->find(id);
    return it == m->end() ? nullptr : &it->second;
}

const fs::path* Resources::sound(SPPluginRef plugin, int32_t id) const {
    const Folder* f = folder(plugin);
    if (!f) return nullptr;
    auto it = f->sounds.find(id);
    return it == f->sounds.end() ? nullptr : &it->second;
}

// Returns a copy of the path, which stays usable after the plug-in is unloaded.
std::optional<fs::path> Resources::file(SPPluginRef plugin, ResourceKind kind, int32_t id) const {
    if (kind == ResourceKind::Sound) {
        const fs::path* p = sound(plugin, id);
        return p ? std::optional<fs::path>(*p) : std::nullopt;
    }
    const ImageResource* r = image(plugin, kind, id);
    return r ? std::optional<fs::path>(r->file) : std::nullopt;
}

// When two plug-ins define the same ID, the one loaded first answers.
std::optional<fs::path> Resources::file(ResourceKind kind, int32_t id) const {
    for (SPPluginRef p : order_)
        if (auto f = file(p, kind, id)) return f;
    return std::nullopt;
}

// An unknown word gives nullopt, just as a missing resource does.
std::optional<fs::path> Resources::file(std::string_view kind, int32_t id) const {
    auto k = resource_kind(kind);
    return k ? file(*k, id) : std::nullopt;
}

const ImageResource* Resources::find_cursor(int32_t id) const {
    for (SPPluginRef p : order_)
        if (const ImageResource* r = cursor(p, id)) return r;
    return nullptr;
}

// Checks only that the manifest gave this plug-in the ID; the file is not opened. The handle
// remembers the ID and not the plug-in, and each call adds an entry to handles_ that needs its own
// release().
TXResourceHandle Resources::open_sound(SPPluginRef plugin, int16_t id) {
    if (!sound(plugin, id)) return nullptr;
    auto [hid, rec] = handles_.emplace(SoundHandle{id});
    (void)rec;
    return to_handle<TXResourceHandle>(hid);
}

// id may be null when only the handle's validity matters; it is left untouched on failure.
bool Resources::sound_of(TXResourceHandle handle, int16_t* id) const {
    const SoundHandle* s = handles_.find(from_handle(handle));
    if (!s) return false;
    if (id) *id = s->id;
    return true;
}

// False means the handle was not in the table, which the platform entry point logs as misuse.
bool Resources::release(TXResourceHandle handle) { return handles_.erase(from_handle(handle)); }

} // namespace host
