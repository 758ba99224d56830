// The tetrax program: `tetrax serve` (the default) runs the session with the drawing page on a
// loopback address; `tetrax run SCRIPT` runs a session driven by a script, without a page.
#include "files/recovery.h"
#include "session/script.h"
#include "session/session.h"
#include "web/http_util.h"
#include "web/server.h"

#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path program_dir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : exe.parent_path();
}

// --prefs, else TETRAX_PREFS, else $XDG_CONFIG_HOME/tetrax/preferences, else ~/.config/tetrax/preferences.
fs::path preferences_file(const std::string& option) {
    if (!option.empty()) return option;
    if (const char* env = std::getenv("TETRAX_PREFS"); env && *env) return env;
    fs::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) base = fs::path(home) / ".config";
    else base = fs::current_path();
    return base / "tetrax" / "preferences";
}

// The file that the browser is opened on: it forwards to the page's address with the token. Any user
// of the machine can read a command line (/proc/PID/cmdline) or a child's environment, so the token
// never goes on one; this file is readable by the user alone (0600, in the user's runtime folder).
// It goes when the session ends.
class BrowserLauncher {
public:
    ~BrowserLauncher() {
        std::error_code ec;
        if (!file_.empty()) fs::remove(file_, ec);
        if (!ownDir_.empty()) fs::remove(ownDir_, ec);
    }

    // Writes the forwarding file; false (with a warning) when it cannot be made.
    bool prepare(const std::string& url) {
        fs::path dir;
        if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run && fs::is_directory(run)) {
            dir = run;
        } else {
            // No runtime folder: a private one of our own (mkdtemp makes it 0700).
            std::string templ = (fs::temp_directory_path() / "tetrax-XXXXXX").string();
            if (!::mkdtemp(templ.data())) return warn("dossier temporaire");
            dir = ownDir_ = templ;
        }
        fs::path file = dir / ("tetrax-" + std::to_string(::getpid()) + "-ouvrir.html");
        ::unlink(file.c_str()); // a stale one of an earlier process with our pid
        // O_EXCL and O_NOFOLLOW: never through a link or a file that someone else placed there.
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return warn(file.string());
        file_ = file;
        const std::string page = "<!DOCTYPE html>\n<html lang=\"fr\"><head><meta charset=\"utf-8\">"
                                 "<meta http-equiv=\"refresh\" content=\"0;url=" +
                                 html(url) +
                                 "\">"
                                 "<title>Tetrax</title></head>\n<body><p><a href=\"" +
                                 html(url) + "\">Ouvrir la page de dessin</a></p></body></html>\n";
        bool ok = ::fchmod(fd, 0600) == 0;
        for (size_t done = 0; ok && done < page.size();) {
            ssize_t n = ::write(fd, page.data() + done, page.size() - done);
            ok = n > 0;
            if (ok) done += static_cast<size_t>(n);
        }
        ok = ::close(fd) == 0 && ok;
        return ok || warn(file.string());
    }

    // The user's browser on the file, started directly (never through a shell); failure is not an error.
    void open() const {
        std::string target = "file://" + file_.string();
        const char* argv[] = {"xdg-open", target.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        if (posix_spawnp(&pid, "xdg-open", &actions, nullptr, const_cast<char* const*>(argv), environ) == 0) {
            // Reaped in the background so that no zombie is left.
            std::thread([pid] {
                int status;
                waitpid(pid, &status, 0);
            }).detach();
        }
        posix_spawn_file_actions_destroy(&actions);
    }

private:
    static std::string html(const std::string& text) {
        std::string out;
        for (char c : text) {
            if (c == '&') out += "&amp;";
            else if (c == '"') out += "&quot;";
            else if (c == '<') out += "&lt;";
            else if (c == '>') out += "&gt;";
            else out += c;
        }
        return out;
    }
    static bool warn(const std::string& what) {
        std::cerr << "tetrax : impossible de préparer l'ouverture du navigateur (" << what
                  << ") ; ouvrez l'adresse ci-dessus\n";
        return false;
    }

    fs::path file_, ownDir_;
};

struct Common {
    std::string plugins, prefs, documents;
    bool noWorkspace = false;
};

host::SessionOptions session_options(const Common& c) {
    host::SessionOptions o;
    o.pluginDir = c.plugins.empty() ? program_dir() / "plugins" : fs::path(c.plugins);
    o.host.prefsFile = preferences_file(c.prefs);
    o.host.workspace = !c.noWorkspace;
    if (!c.documents.empty()) o.host.documentsFolder = c.documents;
    std::error_code ec;
    fs::create_directories(o.host.prefsFile.parent_path(), ec);
    return o;
}

int serve(const Common& common, const std::string& address, uint16_t port, bool noOpen, const std::string& file) {
    if (!web::is_loopback_address(address)) {
        std::cerr << "tetrax : l'adresse « " << address
                  << " » n'est pas une adresse locale (127.0.0.1, ::1) : refusée\n";
        return 1;
    }
    // Ctrl-C and SIGTERM end the session cleanly: a thread of our own waits for them, and every
    // other thread (the server's included) inherits the blocked mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1); // our own wake-up at the end
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    host::SessionOptions options = session_options(common);
    options.publish = true;
    options.host.recoveryFolder = host::Recovery::default_folder();
    host::Session session(std::move(options));
    if (!file.empty()) {
        std::string message;
        if (!session.open_document(file, &message)) {
            std::cerr << "tetrax : " << message << '\n';
            return 1;
        }
        if (!message.empty())
            std::cout << "tetrax : " << fs::path(file).filename().string() << " : " << message << '\n';
    }
    // The page is up before the plug-ins start: an alert of theirs at start-up needs it.
    session.load();

    web::ServerOptions so;
    so.address = address == "localhost" ? "127.0.0.1" : address;
    so.port = port;
    so.clientDir = program_dir() / "web";
    web::Server server(so, session);
    try {
        server.start();
    } catch (const std::exception& e) {
        std::cerr << "tetrax : " << e.what() << '\n';
        return 1;
    }
    if (port != 0 && server.port() != port)
        std::cout << "tetrax : le port " << port << " est pris, port " << server.port() << " choisi\n";
    std::cout << "tetrax : page de dessin sur " << server.url() << '\n' << std::flush;
    BrowserLauncher launcher;
    if (!noOpen && launcher.prepare(server.url())) launcher.open();

    std::thread waiter([&session, &signals] {
        int sig = 0;
        sigwait(&signals, &sig);
        if (sig != SIGUSR1) session.request_quit();
    });
    session.run(); // start, the page's lines until quit, stop
    server.stop();
    pthread_kill(waiter.native_handle(), SIGUSR1);
    waiter.join();
    std::cout << "tetrax : session terminée\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Tetrax : tracé de quadrilatères mesurés", "tetrax"};
    app.fallthrough();
    Common common;
    app.add_option("--plugins", common.plugins,
                   "dossier des modules externes (par défaut : plugins/ à côté du programme)");
    app.add_option("--prefs", common.prefs, "fichier des préférences (ou la variable TETRAX_PREFS)");
    app.add_flag("--no-workspace", common.noWorkspace, "ne pas restaurer ni enregistrer la place des palettes");
    app.add_option("--documents", common.documents,
                   "dossier des documents (par défaut : Tetrax dans le dossier Documents)");

    CLI::App* serveCmd = app.add_subcommand("serve", "ouvre la page de dessin dans le navigateur (par défaut)");
    std::string address = "127.0.0.1";
    uint16_t port = 8421;
    bool noOpen = false;
    serveCmd->add_option("--address", address, "adresse locale d'écoute")->capture_default_str();
    serveCmd->add_option("--port", port, "port d'écoute (un port libre est choisi s'il est pris)")
        ->capture_default_str();
    serveCmd->add_flag("--no-open", noOpen, "ne pas ouvrir le navigateur");
    std::string serveFile;
    serveCmd->add_option("FICHIER", serveFile,
                         "le document SVG à ouvrir (créé au premier enregistrement s'il n'existe pas)");

    CLI::App* runCmd = app.add_subcommand("run", "exécute une session pilotée par un script, sans fenêtre");
    std::string script;
    runCmd->add_option("SCRIPT", script, "le script à exécuter")->required();
    std::string runOpen, runRecovery;
    runCmd->add_option("--open", runOpen, "le document SVG à ouvrir avant le script");
    runCmd->add_option("--recovery", runRecovery, "garder un fichier de récupération dans ce dossier (comme serve)");
    app.require_subcommand(0, 1);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    if (runCmd->parsed()) {
        host::SessionOptions o = session_options(common);
        o.open = runOpen;
        o.host.recoveryFolder = runRecovery;
        return host::run_script(std::move(o), script, std::cout, std::cerr);
    }
    return serve(common, address, port, noOpen, serveFile);
}
