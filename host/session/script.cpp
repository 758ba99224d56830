// Running a script: its lines as the session's feed, errors with their line numbers.
#include "session/script.h"

#include "text/utf8.h"

#include <fstream>
#include <ostream>
#include <sstream>
#include <vector>

namespace host {
namespace {

// Hands a script's lines to the session one at a time: the session's loops pull a line with
// next(), execute it and give the outcome back to done(), which writes it out and settles the exit
// code. Lines are copied in, so the script's text need not outlive the constructor.
class ScriptFeed : public Feed {
public:
    ScriptFeed(Session& session, std::string_view text, std::ostream& out, std::ostream& err)
        : session_(session), out_(out), err_(err) {
        size_t start = 0;
        // With <=, the text after the last newline counts as a line even when empty: "a\n" gives
        // "a" and "", and an empty text gives one empty line. Line numbers thus match the file's.
        while (start <= text.size()) {
            size_t nl = text.find('\n', start);
            if (nl == std::string_view::npos) nl = text.size();
            std::string_view line = text.substr(start, nl - start);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            // A script saved in another encoding: its bad bytes are U+FFFD from here on.
            lines_.push_back(repair_utf8(line));
            start = nl + 1;
        }
    }

    bool next(Input& input) override {
        // After a fatal line the rest of the script is reported as end of input, which ends run()
        // and makes run_until() close an open modal.
        if (fatal_ || next_ >= lines_.size()) return false;
        input.line = lines_[next_];
        // Incremented after the line is taken, so the first line is number 1.
        input.lineNo = static_cast<int>(++next_);
        input.reply = nullptr;
        return true;
    }

    void done(Input& input, Outcome& outcome) override {
        switch (outcome.status) {
        case Outcome::Ok:
            if (!outcome.text.empty()) out_ << outcome.text << '\n' << std::flush;
            break;
        case Outcome::Refused:
            // Why a line failed may quote its words: they reach the terminal printable.
            err_ << "script:" << input.lineNo << ": " << printable(outcome.text) << '\n' << std::flush;
            // fatal_ stays false, so the next line still runs; no later success sets the code back
            // to 0.
            exit_ = 2;
            break;
        case Outcome::Invalid:
            err_ << "script:" << input.lineNo << ": " << printable(outcome.text) << '\n' << std::flush;
            exit_ = 2;
            fatal_ = true;
            session_.abort();
            break;
        }
    }

    void left_open(const std::string& what) override {
        if (fatal_) return; // the script stopped on an error: closing what it left open says nothing new
        err_ << "script: avertissement : le script se termine alors que « " << printable(what)
             << " » est ouvert ; fermé comme par Annuler\n"
             << std::flush;
    }

    int exit_code() const { return exit_; }

private:
    Session& session_;
    std::ostream& out_;
    std::ostream& err_;
    std::vector<std::string> lines_;
    size_t next_ = 0;
    bool fatal_ = false;
    int exit_ = 0;
};

} // namespace

int run_script_text(SessionOptions options, std::string_view text, std::ostream& out, std::ostream& err,
                    const std::function<void(Session&)>& beforeStart) {
    // idle() then skips publisher_.publish().
    options.publish = false;
    Session session(std::move(options));
    ScriptFeed feed(session, text, out, err);
    session.set_feed(&feed);
    // Opened before run() starts the session, so document_replaced() does nothing and start()
    // takes this document into its first checkpoint.
    if (!session.options().open.empty()) {
        std::string message;
        if (!session.open_document(session.options().open, &message)) {
            err << "tetrax : " << message << '\n';
            return 1;
        }
        // A document can open and still bring a message; the script goes on.
        if (!message.empty())
            err << "tetrax : " << session.options().open.filename().string() << " : " << message << '\n';
    }
    if (beforeStart) beforeStart(session);
    session.run(); // start, the lines, stop
    // feed is destroyed before session, which must not keep a pointer to it.
    session.set_feed(nullptr);
    return feed.exit_code();
}

int run_script(SessionOptions options, const std::filesystem::path& script, std::ostream& out, std::ostream& err) {
    std::ifstream in(script, std::ios::binary);
    if (!in) {
        err << "tetrax : impossible de lire le script « " << printable(script.string()) << " »\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return run_script_text(std::move(options), text.str(), out, err);
}

} // namespace host
