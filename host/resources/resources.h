// The plug-ins' resource folders, read through their manifest.json: string lists, menus, pictures,
// icons, cursors and sounds by ID, plus the sound handles the platform library hands out.
#pragma once

#include "ASTypes.h"
#include "PlatformResources.h"
#include "core/handles.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace host {

class Log;

// One entry of a menu resource; texts are Mac Roman, as they cross the interface.
struct MenuResourceEntry {
    std::string text;
    bool separator = false;
};

// A picture, icon or cursor file with its size (and, for cursors, the hotspot from the top-left).
struct ImageResource {
    std::filesystem::path file; // absolute, inside the plug-in's folder
    int32_t width = 0, height = 0;
    int32_t hotspotX = 0, hotspotY = 0;
    // Its file's extension is ".svg" (read in place: dialogs ask at every redraw).
    bool vector() const {
        const auto& name = file.native();
        const size_t n = name.size();
        return n > 4 && name.compare(n - 4, 4, ".svg") == 0 && name[n - 5] != '/';
    }
};

enum class ResourceKind : uint8_t { Picture, Icon, Cursor, Sound };
// "picture", "icon", "cursor", "sound" (the page's and the session's words).
std::optional<ResourceKind> resource_kind(std::string_view word);

class Resources {
public:
    // Installs the platform table (sound and resource entry points) for the session.
    explicit Resources(Log* log = nullptr); // warnings go to log
    ~Resources();
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    // Reads <folder>/manifest.json as the resources of plugin (replacing earlier ones). A missing or
    // corrupt manifest: a warning and no resources (false). Entries that point outside the folder
    // (absolute paths, "..", links leading out) or at missing files are dropped with a warning.
    bool load(SPPluginRef plugin, const std::filesystem::path& folder);
    void unload(SPPluginRef plugin);
    bool has(SPPluginRef plugin) const;

    // Entry index (from 1) of string list listID, Mac Roman; null when the list or entry is missing.
    const std::string* string_entry(SPPluginRef plugin, int32_t listID, int32_t index) const;
    const std::vector<MenuResourceEntry>* menu(SPPluginRef plugin, int32_t menuID) const;
    const ImageResource* image(SPPluginRef plugin, ResourceKind kind, int32_t id) const;
    const ImageResource* picture(SPPluginRef plugin, int32_t id) const {
        return image(plugin, ResourceKind::Picture, id);
    }
    const ImageResource* icon(SPPluginRef plugin, int32_t id) const { return image(plugin, ResourceKind::Icon, id); }
    const ImageResource* cursor(SPPluginRef plugin, int32_t id) const {
        return image(plugin, ResourceKind::Cursor, id);
    }
    const std::filesystem::path* sound(SPPluginRef plugin, int32_t id) const;

    // The file of a resource of one plug-in, or of the first plug-in (in load order) that has it:
    // what the page asks for (/res/<kind>/<id>). Never a path outside a resource folder.
    std::optional<std::filesystem::path> file(SPPluginRef plugin, ResourceKind kind, int32_t id) const;
    std::optional<std::filesystem::path> file(ResourceKind kind, int32_t id) const;
    std::optional<std::filesystem::path> file(std::string_view kind, int32_t id) const;
    // The cursor record of the first plug-in that has it (the page needs its hotspot).
    const ImageResource* find_cursor(int32_t id) const;

    // Sound handles of the platform library: TXGetResource('snd ', id) for plugin, play, release.
    TXResourceHandle open_sound(SPPluginRef plugin, int16_t id);
    // The sound ID of a live handle; false for a null, stale or foreign one.
    bool sound_of(TXResourceHandle handle, int16_t* id) const;
    bool release(TXResourceHandle handle);
    size_t open_handles() const { return handles_.size(); }

private:
    void warning(const std::string& what) const;
    Log* log_;
    struct Folder {
        std::filesystem::path root;
        std::map<int32_t, std::vector<std::string>> strings;
        std::map<int32_t, std::vector<MenuResourceEntry>> menus;
        std::map<int32_t, ImageResource> pictures, icons, cursors;
        std::map<int32_t, std::filesystem::path> sounds;
    };
    struct SoundHandle {
        int16_t id;
    };

    const Folder* folder(SPPluginRef plugin) const;
    const std::map<int32_t, ImageResource>* images(const Folder& f, ResourceKind kind) const;

    std::unordered_map<SPPluginRef, Folder> folders_;
    std::vector<SPPluginRef> order_; // load order, for lookups without a plug-in
    HandleTable<SoundHandle, Kind::Resource> handles_;
};

// Installs (or, with false, removes) the host's TXPlatformTable in the platform library. Resources
// and the DialogManager both call it when they are built; it is idempotent.
void install_platform(bool install = true);

} // namespace host
