// The document's file: which file the document came from, whether it has unsaved changes, opening,
// saving (atomically), new documents, PDF export, placing an image, and the recovery file kept a
// moment behind each change. Host thread only; messages are French.
#pragma once

#include "document/document.h"
#include "files/documents_folder.h"
#include "files/pdf_budget.h"
#include "files/recovery.h"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace host {

struct DocumentFileOptions {
    std::filesystem::path documents;               // the documents folder; empty: DocumentsFolder::default_root()
    std::filesystem::path recovery;                // recovery folder; empty: no recovery files
    std::chrono::milliseconds recoveryDelay{1000}; // the quiet a change waits for before its recovery write
};

class DocumentFiles {
public:
    using Clock = std::chrono::steady_clock;

    DocumentFiles(Document& document, DocumentFileOptions options);
    ~DocumentFiles();
    // The document was built anew (an undo): its file stays, and it has unsaved changes.
    void rebind(Document& document);
    // The document was rebuilt as it stood when it had no unsaved change (a new or opened one, its
    // session's models made anew): it has none still.
    void clean_again();

    const DocumentsFolder& folder() const { return folder_; }
    const std::filesystem::path& file() const { return file_; } // empty: a new document
    std::string name() const; // "plan.svg"; the name it came with when it has no file; "Sans titre"
    bool dirty() const;

    // Opens an SVG file; a missing one starts a new document that will be saved there. On failure
    // *message says why and the document is unchanged; on success it holds what was left out ("").
    bool open(const std::filesystem::path& file, std::string* message);
    // The same for text that came without a file (the browser's file picker): the document is new.
    bool open_text(std::string_view text, const std::string& name, std::string* message);
    bool save(std::string* error); // to file(); an error when the document has none
    bool save_as(const std::filesystem::path& file, std::string* error);
    // The PDF of the document; *missing (when given) names the images it could not include ("" for
    // none), as document_pdf does.
    bool export_pdf(const std::filesystem::path& file, std::string* error, std::string* missing = nullptr);
    std::string pdf(std::string* error, std::string* missing = nullptr) const;
    void new_document(const DrawingScale& scale = {}); // at that scale (the panel's)
    // What one page of an imported PDF plan may cost (the host's options set it).
    void set_pdf_budget(const PdfBudget& budget) { pdfBudget_ = budget; }
    // Places a PNG or JPEG on a new locked layer « Plan » under the others: at its own resolution
    // when the file states one, else fitted to the artboard.
    // Places the chosen pages of a PDF (« 1,3-4 », "" for all), each on a new locked layer « Plan p. 3 »
    // under the others, at true size, the first page above the next. *message tells per page what
    // came in; *scale is the first page's measure, if it has one (the caller gives it to the panel).
    // On failure nothing is placed.
    bool import_pdf(std::string_view bytes, const std::string& name, std::string_view pages, std::string* message,
                    std::optional<DrawingScale>* scale, std::string* error);
    bool import_image(std::string bytes, const std::string& name, std::string* error);

    // Recovery. start() looks for a file left by a session that died; it is offered until recovered
    // or declined, damaged or not (what could not be read is said in to_json()'s "damage").
    void start();
    // Why recovery files are not kept, when they are not (a state folder that is not the user's
    // alone); "" otherwise.
    const std::string& recovery_problem() const { return recoveryProblem_; }
    bool offers_recovery() const { return offered_.has_value(); }
    // The offered file's undo history ("" for none, or an old file), and whether its drawing can be
    // read: if not, only that history can give the document back.
    const std::string& offered_undo() const;
    bool offered_drawing() const { return offeredDrawing_; }
    // Takes the offered document and removes its file: its drawing replaces this document when it
    // can be read, else the caller builds the document from the history. Refused, the file kept and
    // still offered, when neither can be read. The document's file is the one the recovery file
    // names only when that lies inside the documents folder (resolved as the page's names are);
    // else it has none, and « Enregistrer » asks for a name.
    bool recover(std::string* error);
    // What the recovery file keeps beside the document: the session's undo history, asked for only
    // when a write is due; a new version() is itself a reason to write, even with the document as it
    // was (a step taken back and made again).
    // copy, when given, takes the place of text: it copies the history on the host thread and returns
    // what writes its text from that copy on the writer thread.
    struct UndoState {
        std::function<uint64_t()> version;
        std::function<std::string()> text;
        std::function<std::function<std::string()>()> copy;
    };
    void keep_undo_state(UndoState state) { undoState_ = std::move(state); }
    // Called just before another document takes the place of this one (opened, new, recovered),
    // never when an opening fails.
    void before_replacing(std::function<void()> call) { beforeReplacing_ = std::move(call); }
    void decline_recovery();
    // "Ne pas enregistrer": the changes are let go (no recovery file is left for them).
    void forget_changes();
    // At idle: the recovery file is written once the document has been quiet for recoveryDelay (a
    // stream of changes waits at most ten times that; at most one write per recoveryDelay), removed
    // when the document is saved. When to be called again, if at all.
    std::optional<Clock::time_point> idle(Clock::time_point now);
    // A clean end: a saved document leaves no recovery file; unsaved changes are written at once.
    void finish();
    // The recovery writes handed over are on the disk.
    void flush_recovery();

    // The snapshot's "file": {"name", "dirty", "recovery": null | {"modified": "14:32", "name", "damage"}}
    // ("damage": what of the offered file could not be read, "" when nothing).
    nlohmann::json to_json() const;
    // Bumped by every call that may change to_json() (with the document's count: its dirty flag).
    uint64_t revision() const { return revision_; }

private:
    void saved_now();
    void write_recovery(Clock::time_point now);
    bool recovery_current() const; // the file on disk holds the document and history as they are
    std::filesystem::path inside_documents(const std::string& recorded) const;

    Document* doc_;
    DocumentFileOptions options_;
    PdfBudget pdfBudget_;
    DocumentsFolder folder_;
    std::filesystem::path file_;
    std::string suggested_; // the name of a document that came without a file
    std::optional<uint64_t> savedRevision_;
    std::unique_ptr<Recovery> recovery_;
    std::optional<RecoveredDocument> offered_;
    bool offeredDrawing_ = false;
    std::string offeredDamage_;
    std::string recoveryProblem_;
    uint64_t recoveredRevision_ = 0;
    UndoState undoState_;
    std::function<void()> beforeReplacing_;
    uint64_t recoveredUndo_ = 0;
    bool recoveryOnDisk_ = false;
    uint64_t revision_ = 0;
    Clock::time_point lastRecovery_{};
    // The changes not yet in the recovery file: since when, and the last one seen (idle's schedule).
    std::optional<Clock::time_point> unwrittenSince_;
    Clock::time_point lastChange_{};
    uint64_t seenRevision_ = 0, seenUndo_ = 0;
};

} // namespace host
