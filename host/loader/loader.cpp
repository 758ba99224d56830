// Loading plug-in libraries and calling their entry point: dlopen discipline, globals slots, the
// start-up and shut-down order, and the capture of what a plug-in writes to standard error.
#include "loader/loader.h"

#include "adm/dialog_manager.h"
#include "core/host.h"
#include "menus/menus.h"
#include "notifiers/notifiers.h"
#include "prefs/prefs.h"
#include "suites/suites.h"
#include "text/macroman.h"
#include "text/utf8.h"
#include "tools/tools.h"
#include "AIContext.h"
#include "AINotifier.h"
#include "SPCallers.h"

#include <nlohmann/json.hpp>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host {

// The words go into the dump through to_json, so changing one changes the dump's content. The
// switch has no default, which lets a compiler's switch warning point out a state added without a
// word here.
const char* state_name(LoadedPlugin::State state) {
    switch (state) {
    case LoadedPlugin::State::Loaded: return "loaded";
    case LoadedPlugin::State::Started: return "started";
    case LoadedPlugin::State::Failed: return "failed";
    case LoadedPlugin::State::Unloaded: return "unloaded";
    case LoadedPlugin::State::Stopped: return "stopped";
    }
    return "?";
}

namespace {

// dlerror hands over its message once and then forgets it, and it may return null, from which a
// std::string must not be built. Call this right after the failing dl call, before another one
// replaces the message.
std::string dl_reason() {
    const char* e = dlerror();
    return e ? e : "raison inconnue";
}

// Host lines (misuse, warnings) written while fd 2 is redirected are the host's, not the plug-in's.
bool host_line(std::string_view line) { return line.starts_with("host: ") || line.starts_with("tetrax: "); }

} // namespace

PluginLoader::PluginLoader(Host& host) : host_(host) {
    contexts_.reserve(16);
    // Both callbacks capture this loader, so they are valid only while it lives; the destructor
    // takes them out before it closes the libraries.
    host_.send = [this](SPPluginRef plugin, const char* caller, const char* selector, SPMessageData* message) {
        return send(plugin, caller, selector, message);
    };
    host_.pluginName = [this](SPPluginRef plugin) { return display_name(plugin); };
}

PluginLoader::~PluginLoader() {
    host_.send = nullptr;
    host_.pluginName = nullptr;
    // After shutdown_all this finds nothing left to close, since close nulls the library pointer.
    // Without a shutdown, the libraries are unmapped here and their plug-ins get no message.
    for (LoadedPlugin* p : order_) close(*p);
}

size_t PluginLoader::load_folder(const std::filesystem::path& dir) {
    ++revision_;
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // The increment resets ec, so an entry whose type can't be read is passed over and the listing
    // goes on. An error in opening or advancing the listing ends the loop with ec set, and then
    // nothing is loaded, not even the files already gathered.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const auto& path = it->path();
        if (path.extension() == ".so" && it->is_regular_file(ec)) files.push_back(path);
    }
    if (ec) {
        host_.log.warning("dossier des modules externes illisible : " + dir.string() + " (" + ec.message() + ")");
        return 0;
    }
    // Directory order is unspecified. Sorting makes the load order repeatable, and with it the
    // start order, the reversed shutdown order and the plug-in that find_by_name meets first.
    std::sort(files.begin(), files.end());
    size_t loaded = 0;
    for (const auto& f : files)
        if (load(f)) ++loaded;
    return loaded;
}

SPPluginRef PluginLoader::load(const std::filesystem::path& file) {
    ++revision_;
    lastError_.clear();
    // Clears an error left by an earlier dl call, so that dl_reason reports this one.
    dlerror();
    // RTLD_NOW makes an unresolved function fail here, with a reason, instead of during a later
    // call. RTLD_LOCAL keeps the libraries' symbols apart, which matters as each one exports the
    // same entry point name.
    void* lib = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        lastError_ = "module externe « " + file.string() + " » illisible : " + dl_reason();
    } else {
        dlerror();
        void* sym = ::dlsym(lib, kPluginMainSymbol);
        if (!sym) {
            // The reason is read before dlclose, which could replace the pending dlerror message.
            lastError_ = "pas de point d'entrée " + std::string(kPluginMainSymbol) + " dans le module externe « " +
                         file.string() + " » : " + dl_reason();
            ::dlclose(lib);
            lib = nullptr;
        } else {
            auto [id, p] = table_.emplace();
            p->ref = to_handle<SPPluginRef>(id);
            p->file = file;
            p->resources = file.parent_path() / "resources";
            p->library = lib;
            p->main = reinterpret_cast<PluginMainProc>(sym);
            // A provisional name, until set_name replaces it: libfoo.so starts as "libfoo".
            p->name = file.stem().string();
            // order_ keeps a bare pointer to the entry that table_ owns, so entries must neither
            // move nor be erased while the loader lives.
            order_.push_back(p);
            return p->ref;
        }
    }
    // Both failures, a library that doesn't open and a missing entry point, end here. The record
    // in failures_ is what to_json lists as "unreadable".
    host_.log.warning(lastError_);
    failures_.push_back({file, lastError_});
    return nullptr;
}

void PluginLoader::start_all() {
    ++revision_;
    for (LoadedPlugin* p : order_) {
        // A second call starts only what was loaded since the first; plug-ins that started or
        // failed are left alone.
        if (p->state != LoadedPlugin::State::Loaded) continue;
        SPInterfaceMessage msg{};
        // The state is still Loaded during this call, which send lets through. Failed is set only
        // afterwards, and from then on send no longer reaches the plug-in.
        ASErr err = send(p->ref, kSPInterfaceCaller, kSPStartupSelector, &msg.d);
        p->startupResult = err;
        if (err == kNoErr) {
            p->state = LoadedPlugin::State::Started;
        } else {
            // Its DefaultError alert (if any) was its own doing; the host just goes on without it.
            p->state = LoadedPlugin::State::Failed;
            // The longest 32-bit value, -2147483648, takes 11 characters and a terminator, so 16
            // are enough.
            char code[16];
            std::snprintf(code, sizeof code, "%d", static_cast<int>(err));
            host_.log.warning("le module externe « " + p->file.filename().string() + " » n'a pas démarré (code " +
                              code + ")");
            forget_registrations(p->ref);
        }
    }
}

void PluginLoader::application_started() {
    ++revision_;
    if (host_.notifiers) host_.notifiers->notify(kAIApplicationStartedNotifier);
}

void PluginLoader::shutdown_all() {
    ++revision_;
    if (shutDown_) return;
    // Set before anything is sent, so that a plug-in that brings about another shutdown from its
    // own handler finds it already under way.
    shutDown_ = true;
    if (host_.notifiers) host_.notifiers->notify(kAIApplicationShutdownNotifier);
    // Last started, first stopped. An Unloaded plug-in gets the message too, as its code is still
    // mapped; one that failed or was never started does not.
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
        LoadedPlugin& p = **it;
        if (p.state != LoadedPlugin::State::Started && p.state != LoadedPlugin::State::Unloaded) continue;
        SPInterfaceMessage msg{};
        send(p.ref, kSPInterfaceCaller, kSPShutdownSelector, &msg.d);
        p.state = LoadedPlugin::State::Stopped;
        // Comes after the message, so the plug-in still has its tools, menus and notifiers while
        // it handles Shutdown.
        forget_registrations(p.ref);
    }
    // A separate pass: no library is unmapped until every plug-in has had its Shutdown. It covers
    // the failed ones as well, whose code stayed mapped until now.
    for (LoadedPlugin* p : order_) close(*p);
}

void PluginLoader::close(LoadedPlugin& p) {
    ++revision_;
    if (p.library) {
        // Its dialogs' procedures point into the code about to go: the dialog manager drops them
        // without calling them.
        if (host_.adm) host_.adm->forget_plugin(p.ref);
        ::dlclose(p.library);
        // Null marks the library as closed, which makes a second close harmless; a null main makes
        // send answer kBadHandleErr.
        p.library = nullptr;
        p.main = nullptr;
    }
}

void PluginLoader::forget_registrations(SPPluginRef plugin) {
    if (host_.tools) host_.tools->remove_plugin(plugin);
    if (host_.menus) host_.menus->remove_plugin(plugin);
    if (host_.notifiers) host_.notifiers->remove_plugin(plugin);
    // TODO(lead): annotators and dialogs of a plug-in that failed to start or has shut down are left
    // to their models (no removal operation there yet); their procedures are never called again
    // because the library stays mapped until the end of the session.
}

ASErr PluginLoader::send(SPPluginRef plugin, const char* caller, const char* selector, SPMessageData* message) {
    LoadedPlugin* p = table_.find(plugin);
    // A closed library has a null main and is answered with an error here, before the state test
    // below, which answers kNoErr to a failed or stopped plug-in whose code is still mapped.
    if (!p || !p->main || !message) return kBadHandleErr;
    // A plug-in that did not start, or has shut down, gets nothing more.
    if (p->state == LoadedPlugin::State::Failed || p->state == LoadedPlugin::State::Stopped) return kNoErr;

    // The header is filled afresh for every message, so callers prepare only the fields that
    // belong to their kind of message.
    message->SPCheck = kSPCheckWord;
    message->self = p->ref;
    message->globals = p->globals;
    message->basic = basic_suite();

    SPPluginRef saved = nullptr;
    begin_call(plugin, &saved);
    ASErr result;
    // Nothing may escape from here: an exception would skip end_call and leave the capture open,
    // the preferences held and the wrong plug-in active.
    try {
        result = p->main(caller, selector, message);
    } catch (...) {
        result = kCantHappenErr;
        host_.log.misuse("PluginMain", selector,
                         std::string("une exception est sortie de PluginMain pour l'appelant « ") + caller + "\"");
    }
    end_call(saved);
    // The plug-in may have put a new pointer in its message; storing it is what lets the next
    // message give it back. When calls to one plug-in nest, the outermost returns last, and its
    // value stays.
    p->globals = message->globals;
    return result;
}

// The caller keeps the previous active plug-in in saved, so nested calls form a stack without one
// being stored here. Each begin_call needs its end_call, innermost first.
void PluginLoader::begin_call(SPPluginRef plugin, SPPluginRef* saved) {
    *saved = host_.activePlugin;
    host_.activePlugin = plugin;
    // What a plug-in stores during one call reaches the preference file in one piece: a session
    // killed half-way through never leaves half of a set of settings (the factory ones included).
    if (host_.prefs) host_.prefs->hold();
    begin_capture();
}

void PluginLoader::end_call(SPPluginRef saved) {
    // Undoes begin_call in reverse: capture, preferences, active plug-in.
    end_capture();
    if (host_.prefs) host_.prefs->release();
    host_.activePlugin = saved;
}

void PluginLoader::begin_quiet() {
    // A flag, not a count: a second begin_quiet does nothing, and the first end_quiet ends the
    // silence.
    if (quiet_) return;
    quiet_ = true;
    stderr_.set_quiet(true);
    stderr_.begin();
}

void PluginLoader::end_quiet() {
    if (!quiet_) return;
    quiet_ = false;
    stderr_.end(); // what the replayed calls wrote is dropped
    stderr_.set_quiet(false);
}

void PluginLoader::begin_capture() { stderr_.begin(); }

void PluginLoader::end_capture() {
    std::string text = stderr_.end();
    if (text.empty()) return; // the usual case: nothing written, nothing allocated
    // The terminal has had it all already; the plug-in's own lines are kept for the dump.
    std::string_view rest(text);
    // Cuts the text at each newline; a last line without one counts too. "a\r\nhost: b\n\nc" keeps
    // "a" and "c": the host's line and the empty one are skipped. The views point into text, which
    // must outlive the loop.
    while (!rest.empty()) {
        size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || host_line(line)) continue;
        host_.record.pluginStderr.push_back(repair_utf8(line));
        host_.record.touch();
    }
}

ASErr PluginLoader::unload(SPPluginRef plugin) {
    ++revision_;
    LoadedPlugin* p = table_.find(plugin);
    if (!p) return kBadHandleErr;
    // Only a started plug-in can be unloaded. Whatever it answers, it ends up Unloaded, and the
    // answer goes back to the caller.
    if (p->state != LoadedPlugin::State::Started) return kWrongPhaseErr;
    SPAccessMessage msg{};
    ASErr err = send(plugin, kSPAccessCaller, kSPUnloadSelector, &msg.d);
    // The code stays mapped: its dialog procedures may still be registered with the host.
    p->state = LoadedPlugin::State::Unloaded;
    return err;
}

ASErr PluginLoader::reload(SPPluginRef plugin) {
    ++revision_;
    LoadedPlugin* p = table_.find(plugin);
    if (!p) return kBadHandleErr;
    if (p->state != LoadedPlugin::State::Unloaded) return kWrongPhaseErr;
    SPAccessMessage msg{};
    ASErr err = send(plugin, kSPAccessCaller, kSPReloadSelector, &msg.d);
    // After a refusal the state stays Unloaded, so the reload can be tried again. The globals slot
    // has lasted through the unload, since the library was never closed.
    if (err == kNoErr) p->state = LoadedPlugin::State::Started;
    return err;
}

ASErr PluginLoader::about(SPPluginRef plugin) {
    LoadedPlugin* p = table_.find(plugin);
    if (!p) return kBadHandleErr;
    SPInterfaceMessage msg{};
    // For a failed or stopped plug-in not yet closed, send answers kNoErr without calling it, so
    // success doesn't prove that anything was shown.
    return send(plugin, kSPInterfaceCaller, kSPAboutSelector, &msg.d);
}

LoadedPlugin* PluginLoader::find(SPPluginRef plugin) { return table_.find(plugin); }
const LoadedPlugin* PluginLoader::find(SPPluginRef plugin) const { return table_.find(from_handle(plugin)); }

LoadedPlugin* PluginLoader::find_by_name(const std::string& name) {
    // For libfoo.so, the names "libfoo.so", "libfoo" and "foo" all match, as does the display
    // name, converted from Mac Roman first. The earliest loaded wins.
    for (LoadedPlugin* p : order_) {
        std::string file = p->file.filename().string();
        std::string stem = p->file.stem().string();
        std::string bare = stem.starts_with("lib") ? stem.substr(3) : stem;
        if (macroman_to_utf8(p->name) == name || file == name || stem == name || bare == name) return p;
    }
    return nullptr;
}

std::string PluginLoader::display_name(SPPluginRef plugin) const {
    const LoadedPlugin* p = find(plugin);
    return p ? macroman_to_utf8(p->name) : std::string();
}

Status PluginLoader::set_name(SPPluginRef plugin, const char* name) {
    ++revision_;
    LoadedPlugin* p = table_.find(plugin);
    if (!p) return Status{kBadHandleErr, "référence de module externe inconnue"};
    if (!name) return Status{kBadParameterErr, "nom nul"};
    p->name = name;
    return kNoErr;
}

// Gives out the stored Mac Roman bytes, not a copy: the pointer holds only until set_name changes
// the name.
Status PluginLoader::get_name(SPPluginRef plugin, const char** name) {
    if (!name) return kBadParameterErr;
    *name = nullptr;
    LoadedPlugin* p = table_.find(plugin);
    if (!p) return Status{kBadHandleErr, "référence de module externe inconnue"};
    *name = p->name.c_str();
    return kNoErr;
}

Status PluginLoader::acquire_access(SPPluginRef plugin, SPAccessRef* access) {
    if (!access) return kBadParameterErr;
    *access = nullptr;
    LoadedPlugin* p = table_.find(plugin);
    if (!p) return Status{kBadHandleErr, "référence de module externe inconnue"};
    // Each acquisition makes its own reference, even for the same plug-in, and each has to be
    // released separately.
    auto [id, a] = access_.emplace(Access{plugin});
    (void)a;
    ++p->accessCount;
    *access = to_handle<SPAccessRef>(id);
    return kNoErr;
}

Status PluginLoader::release_access(SPAccessRef access) {
    Access* a = access_.find(access);
    if (!a) return Status{kBadHandleErr, "référence d'accès périmée ou étrangère"};
    // The count is lowered before the erase, because a points into the entry that the erase
    // removes.
    if (LoadedPlugin* p = table_.find(a->plugin)) --p->accessCount;
    access_.erase(from_handle(access));
    return kNoErr;
}

Status PluginLoader::access_plugin(SPAccessRef access, SPPluginRef* plugin) {
    if (!plugin) return kBadParameterErr;
    *plugin = nullptr;
    Access* a = access_.find(access);
    if (!a) return Status{kBadHandleErr, "référence d'accès périmée ou étrangère"};
    *plugin = a->plugin;
    return kNoErr;
}

Status PluginLoader::push_context(SPPluginRef plugin, AIAppContextHandle* context) {
    if (!context) return Status{kBadParameterErr, "pointeur de résultat nul"};
    *context = nullptr;
    if (!table_.find(plugin)) return Status{kBadHandleErr, "référence de module externe inconnue"};
    // The counter only goes up, so a popped context's number isn't given out again: push 1, push
    // 2, pop 2, and the next push gives 3. An old handle can't pass for a newer context.
    HandleId id = make_id(Kind::Context, nextContext_++);
    contexts_.push_back(id);
    *context = to_handle<AIAppContextHandle>(id);
    return kNoErr;
}

Status PluginLoader::pop_context(AIAppContextHandle context) {
    HandleId id = from_handle(context);
    // Only the innermost context can go. With 1 and 2 pushed, popping 1 is refused as out of order
    // and leaves both in place; the search serves only to choose the message.
    if (contexts_.empty() || contexts_.back() != id) {
        bool known = std::find(contexts_.begin(), contexts_.end(), id) != contexts_.end();
        return Status{kBadHandleErr, known ? "retiré dans le désordre (ce n'est pas le contexte le plus intérieur)"
                                           : "contexte périmé ou étranger"};
    }
    contexts_.pop_back();
    return kNoErr;
}

// Plug-ins come first, in load order, then the failures with an empty name. Text is converted or
// repaired to UTF-8 because nlohmann's dump throws on invalid bytes by default, and a file name
// may hold some.
nlohmann::json PluginLoader::to_json() const {
    nlohmann::json out = nlohmann::json::array();
    for (const LoadedPlugin* p : order_) {
        out.push_back({{"name", macroman_to_utf8(p->name)},
                       {"file", repair_utf8(p->file.filename().string())},
                       {"state", state_name(p->state)}});
    }
    for (const LoadFailure& f : failures_)
        out.push_back({{"name", ""},
                       {"file", repair_utf8(f.file.filename().string())},
                       {"state", "unreadable"},
                       {"error", repair_utf8(f.reason)}});
    return out;
}

} // namespace host
