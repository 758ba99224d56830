// The publisher: the dump of a session's models, and the patches (JSON Patch, RFC 6902) that take a
// tab from one published state to the next, built from the models' change counts. publish() and
// state() run on the host thread; the readers on any thread.
#pragma once

#include "core/dump_value.h"
#include "core/handles.h"
#include "document/document.h"
#include "draw/display_list.h"
#include "session/session_port.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <unordered_map>
#include <vector>

namespace host {

class Host;

class Publisher {
public:
    explicit Publisher(Host& host) : host_(host) {}
    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;

    // The dump (PROTOCOL.md): the snapshot without "seq". Built from the same table of members as
    // the patches.
    nlohmann::json state() const;
    // One member of the dump ("document", "dialogs"...); null for an unknown key.
    nlohmann::json state_member(std::string_view key) const;
    // A new publication when anything changed since the last one: its patch, listeners told.
    void publish();
    // The host's models were built anew (a session rebuilt for undo): their change counts start
    // again, so the next publication compares every member whole, once.
    void models_replaced() { replaced_ = true; }

    // The whole state of the latest publication as text (built when first asked for, and shared
    // while any reader holds it).
    std::shared_ptr<const std::string> snapshot(uint64_t* seq) const;
    // The same in the page's wire form: a path of the document's art whose segments are all corners
    // (no handle off its point) carries "pts": [h, v, ...] in place of its "segments".
    std::shared_ptr<const std::string> page_snapshot(uint64_t* seq) const;
    int subscribe(SessionPort::Listener listener);
    void unsubscribe(int id);
    std::shared_ptr<const SnapshotDelta> delta(uint64_t seq) const;

    // The table of members (publisher.cpp), one row per member of the dump.
    struct Member;

private:
    using json = nlohmann::json;
    // Appends one operation and applies it to the mirror at once: later operations are built
    // against the state that the earlier ones leave, as a tab applies them.
    void emit(const char* op, const std::string& path, json value = nullptr);
    // now (json const& or json&&) is moved into the mirror wherever it is taken whole, when it is
    // an rvalue: a whole document is not copied once more.
    template <class J> void emit_diff(json& was, J&& now, const std::string& path);
    // A member patched as a whole: added, removed (an optional one gone) or compared with the mirror.
    void emit_member(const Member& m);
    // Appends one operation to the patch's text (the mirror is the caller's to change).
    void record(const char* op, const std::string& path, const json* value);
    // The head of an operation on the path base + rest, which hold nothing to escape (indexes and
    // the tables' keys): `[op,"base rest"`. The caller writes the value and the closing bracket.
    void op_head(const char* op, std::string_view base, std::string_view rest);
    // A table's value replacing the one at base + "/" + key: the operation, and the mirror's node.
    void replace_value(std::string_view base, std::string_view key, const DumpValue& v, json& node);
    // Removals and insertions that turn the array at `path` (elements `was`) into `now`; the whole
    // array again when the kept elements changed their order. build() gives a new element.
    template <class Build> void list_ops(const std::string& path, const std::vector<HandleId>& was,
                                         const std::vector<HandleId>& now, Build&& build);
    json& at(const std::string& path);

    // A display list by command and member, against the list it showed last (its shadow); the
    // whole list again when there is no shadow.
    void patch_display(json& was, const DisplayList& now, std::string_view path, HandleId key);
    void patch_command(json& was, const DrawCommand& old, const DrawCommand& now, std::string_view path);
    void start_shadows();
    void patch_document();
    // A path by member and segment, against the path it showed last.
    void patch_notes(std::map<std::string, std::string>& was, const Art& art, const std::string& path);
    void patch_path(json& was, const Art& old, HandleId id, std::string_view path);
    void write_segment(const AIPathSegment& segment, json& node);
    void patch_dialogs();
    void patch_items(json& items, const std::string& list, HandleId dialog);
    void patch_measures();
    void shadow_art(HandleId id);
    void forget_art(HandleId id);
    void forget_gone(const std::vector<HandleId>& was, const std::vector<HandleId>& now);
    // The items' values as last sent, from the models.
    void shadow_items(HandleId dialog);
    // The art's place in the dump ("/document/layers/L/art/I/children/J..."; a layer's own group
    // is its layer's "art" array) into path; false when it is not in the document.
    bool art_place(HandleId id, std::string& path);
    // The mirror holds no art: the tabs' art is the shadows'. These take it out of the mirror's
    // layers (after a member built whole) and put it back from the shadows (for a comparison whole).
    void strip_art();
    void put_art_back();
    // The same for the rows of « Measures », which the tabs hold as rowTexts_ says.
    void strip_rows();
    void put_rows_back();
    json shadow_json(HandleId id) const;
    // The whole state's text from the mirror and the shadows; `page`: in the page's wire form.
    std::string whole_text(bool page) const;
    void append_document(std::string& out, const json& doc, bool page) const;
    void append_art(std::string& out, HandleId id, bool page) const;
    void append_measures(std::string& out, const json& measures) const;

    Host& host_;
    mutable std::mutex mutex_;
    // What a tab that applied every patch holds; guarded by mutex_ (the host thread writes it).
    json mirror_;
    bool started_ = false, replaced_ = false;
    uint64_t seq_ = 0;
    std::vector<std::pair<uint64_t, uint64_t>> revisions_; // per member, as last published
    std::string ops_;                                      // the patch being built, as text
    // The latest whole state's text while a reader holds it: a document's text is as large as the
    // document, and kept with no tab open it would double what the session holds.
    mutable std::weak_ptr<const std::string> full_;
    mutable uint64_t fullSeq_ = 0;
    // The page's form, kept until the next publication: tabs that open together (a reload of many)
    // share one text, and a change lets it go.
    mutable std::shared_ptr<const std::string> page_;
    mutable uint64_t pageSeq_ = 0;
    std::shared_ptr<const SnapshotDelta> delta_;
    // Deltas that readers let go of, kept to be written again: a publication allocates nothing.
    std::vector<std::shared_ptr<SnapshotDelta>> spare_;
    std::map<int, std::shared_ptr<const SessionPort::Listener>> listeners_;
    std::vector<std::shared_ptr<const SessionPort::Listener>> calling_; // host thread only
    int nextListener_ = 1;

    // What the tabs hold of the document's art, by handle (the mirror holds none of it), and of
    // the dialogs.
    struct ArtShadow {
        uint64_t revision = 0;
        int16_t type = 0;
        std::vector<HandleId> children;
        std::string name;                         // a group's
        bool compound = false;                    // a group's
        std::map<std::string, std::string> notes; // a group's (a path's are in its shape, an image's in other)
        Art shape;                                // a path's members and segments
        json other;                               // any other art, as its member of the dump
    };
    std::unordered_map<HandleId, ArtShadow> arts_;
    std::vector<HandleId> layers_;
    std::vector<HandleId> layerGroups_; // each layer's own group, as layers_
    bool recordOnly_ = false;           // emit() records without touching the mirror (art, rows)
    std::unordered_map<HandleId, uint64_t> layerRevisions_;
    std::vector<HandleId> changedArt_;
    std::vector<std::pair<size_t, HandleId>> byDepth_;
    std::vector<size_t> steps_;
    // Paths being built, kept for their capacity.
    std::string path_, list_, artPath_, dialogPath_, itemsPath_, itemPath_, displayPath_;
    std::vector<uint64_t> documentRevisions_; // per row of document_fields()
    struct DialogShadow {
        uint64_t revision = 0, menuRevision = 0, displayRevision = 0;
        std::vector<HandleId> items;
        std::vector<uint64_t> itemRevisions;
        std::vector<std::vector<StoredValue>> itemValues; // per item, per field of the table
    };
    std::vector<HandleId> dialogs_;
    std::vector<HandleId> itemsScratch_, orderScratch_;
    std::unordered_map<HandleId, DisplayList> displays_; // by dialog or item; 0: annotations
    std::unordered_map<HandleId, DialogShadow> dialogShadows_;
    // The rows of "measures" the mirror holds, by figure group, and the list's count of rows that
    // came or went.
    std::vector<HandleId> figureRows_;
    std::unordered_map<HandleId, std::string> rowTexts_; // each row's text as the tabs hold it
    uint64_t figureStructure_ = 0;
    std::vector<HandleId> surfaceRows_; // the rooms' and closed paths' rows, as the figures'
    uint64_t surfaceStructure_ = 0;
};

} // namespace host
