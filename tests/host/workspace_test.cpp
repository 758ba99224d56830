// The workspace: palettes get their place and visibility back in the next session, on the screen;
// a file that cannot be read is left alone; sessions that end one after the other lose nothing.
#include "adm/dialog_manager.h"
#include "adm/workspace.h"
#include "core/host.h"
#include "resources/resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace {

using namespace host;
namespace fs = std::filesystem;

const SPPluginRef kPlugin = to_handle<SPPluginRef>(make_id(Kind::Plugin, 3));

fs::path scratch(const char* name) {
    fs::path d = fs::temp_directory_path() / (std::string("tetrax-ws-") + name);
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One session: a host whose start-up made the given palettes (hidden, at the host's default place).
struct Session {
    Host host;
    explicit Session(HostOptions o) : host(std::move(o)) {
        host.resources = std::make_unique<Resources>(&host.log);
        host.adm = std::make_unique<DialogManager>(host);
        host.workspace = std::make_unique<Workspace>(host);
        host.log.quiet = true;
    }
    AdmDialog& make(const char* name, int32_t style = kADMTabbedFloatingDialogStyle) {
        return *host.adm->dialog(host.adm->create(kPlugin, name, 1, style, nullptr, nullptr, 0));
    }
};

TEST(Workspace, PalettesComeBackWhereTheUserLeftThem) {
    const fs::path dir = scratch("restore");
    HostOptions o;
    o.prefsFile = dir / "preferences";
    {
        Session s(o);
        AdmDialog& panel = s.make("Tetrax");
        AdmDialog& other = s.make("Autre", kADMFloatingDialogStyle);
        s.make("bidon", kADMModalDialogStyle);
        s.host.workspace->restore(); // first session: every palette is new, so shown
        EXPECT_TRUE(panel.visible);
        EXPECT_TRUE(other.visible);
        s.host.adm->set_place(panel, 120, 300);
        s.host.adm->show(other, false);
        ASSERT_TRUE(s.host.workspace->save());
    }
    EXPECT_EQ(slurp(dir / "workspace").find("bidon"), std::string::npos); // modal dialogs are not palettes
    {
        Session s(o);
        AdmDialog& panel = s.make("Tetrax");
        AdmDialog& other = s.make("Autre", kADMFloatingDialogStyle);
        AdmDialog& fresh = s.make("Nouvelle");
        s.host.workspace->restore();
        EXPECT_TRUE(panel.visible);
        EXPECT_EQ(panel.top, 120);
        EXPECT_EQ(panel.left, 300);
        EXPECT_FALSE(other.visible);
        EXPECT_TRUE(fresh.visible);
        ASSERT_TRUE(s.host.workspace->save());
    }
    {
        // A session without "Autre" keeps what it knew of it.
        Session s(o);
        s.host.workspace->restore();
        EXPECT_EQ(s.host.workspace->known().count("Autre"), 1u);
        EXPECT_TRUE(s.host.log.warnings().empty());
    }
}

TEST(Workspace, OffUnreadableAndUnwritable) {
    const fs::path dir = scratch("faults");
    HostOptions o;
    o.workspaceFile = dir / "ws";
    o.workspace = false;
    {
        Session s(o);
        AdmDialog& panel = s.make("Tetrax");
        s.host.workspace->restore();
        EXPECT_FALSE(panel.visible); // the plug-in's own choice stands
        EXPECT_TRUE(s.host.workspace->save());
        EXPECT_FALSE(fs::exists(dir / "ws"));
    }
    std::ofstream(dir / "ws") << "palette 0 10 20 Tetrax\ngarbage\npalette 7 1 1 X\npalette 1 5\n";
    o.workspace = true;
    {
        Session s(o);
        AdmDialog& panel = s.make("Tetrax");
        s.host.workspace->restore();
        EXPECT_FALSE(panel.visible);
        EXPECT_EQ(panel.left, 20);
        EXPECT_EQ(s.host.log.warnings().size(), 3u);
    }
    const std::string before = slurp(dir / "ws");
    o.workspaceFile = dir; // a directory: the write fails and nothing is lost
    {
        Session s(o);
        s.make("Tetrax");
        EXPECT_FALSE(s.host.workspace->save());
    }
    EXPECT_EQ(slurp(dir / "ws"), before);
    EXPECT_FALSE(Workspace(HostOptions{}).enabled());
}

// Places from another screen or written by hand come back within the screen (1280 × 800 here),
// the whole palette when it fits.
TEST(Workspace, PlacesComeBackWithinTheScreen) {
    const fs::path dir = scratch("clamp");
    struct Case {
        int top, left;
        int16_t wantTop, wantLeft;
    };
    const Case cases[] = {
        {30000, 30000, 800 - 300, 1280 - 200}, // far off to the bottom right
        {-500, -20, 0, 0},
        {120, 300, 120, 300},   // on the screen: as it was
        {700, 1200, 500, 1080}, // its corner on the screen, the rest not
    };
    HostOptions o;
    o.workspaceFile = dir / "ws";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.top) + " " + std::to_string(c.left));
        std::ofstream(dir / "ws") << "palette 1 " << c.top << " " << c.left << " Tetrax\n";
        Session s(o);
        AdmDialog& panel = s.make("Tetrax");
        s.host.adm->set_size(panel, 200, 300);
        s.host.workspace->restore();
        EXPECT_EQ(panel.top, c.wantTop);
        EXPECT_EQ(panel.left, c.wantLeft);
        const Workspace::Place& known = s.host.workspace->known().at("Tetrax");
        EXPECT_TRUE(known.top >= 0 && known.top < 800 && known.left >= 0 && known.left < 1280);
        EXPECT_TRUE(s.host.log.warnings().empty());
    }
}

// A file that exists but cannot be read is said once and never written over. Root reads a mode 000
// file: that case is then skipped.
TEST(Workspace, AnUnreadableFileIsLeftAloneAndSaidOnce) {
    const fs::path dir = scratch("unreadable");
    const fs::path file = dir / "ws";
    const std::string old = "palette 1 10 20 Tetrax\n";
    struct Case {
        const char* name;
        bool (*make)(const fs::path& file, const std::string& old);
    };
    const Case cases[] = {
        {"mode 000",
         [](const fs::path& f, const std::string& text) {
             std::ofstream(f) << text;
             fs::permissions(f, fs::perms::none);
             return ::geteuid() != 0;
         }},
        {"loop of links",
         [](const fs::path& f, const std::string&) {
             fs::create_symlink(f.filename(), f);
             return true;
         }},
    };
    HostOptions o;
    o.workspaceFile = file;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (!c.make(file, old)) continue;
        {
            Session s(o);
            AdmDialog& panel = s.make("Tetrax");
            s.host.workspace->restore();
            EXPECT_TRUE(panel.visible); // as for a palette never seen
            ASSERT_EQ(s.host.log.warnings().size(), 1u);
            EXPECT_NE(s.host.log.warnings()[0].find("fichier illisible"), std::string::npos)
                << s.host.log.warnings()[0];
            s.host.adm->set_place(panel, 50, 60);
            EXPECT_FALSE(s.host.workspace->save());
            EXPECT_EQ(s.host.log.warnings().size(), 1u);
        }
        if (fs::is_symlink(file)) {
            EXPECT_EQ(fs::read_symlink(file), "ws");
        } else {
            EXPECT_EQ(fs::status(file).permissions(), fs::perms::none);
            fs::permissions(file, fs::perms::owner_read);
            EXPECT_EQ(slurp(file), old);
        }
    }
}

// Two sessions on one workspace: the one that ends last keeps what the first one wrote of the
// palettes it did not have.
TEST(Workspace, SessionsThatEndInTurnLoseNothing) {
    const fs::path dir = scratch("sessions");
    HostOptions o;
    o.workspaceFile = dir / "ws";
    std::ofstream(dir / "ws") << "palette 1 10 10 Autre\npalette 1 10 10 Tetrax\n";
    Session s(o); // one host a thread: the second session is its own dialogs and workspace
    AdmDialog& panel = s.make("Tetrax");
    DialogManager otherDialogs(s.host);
    AdmDialog& other =
        *otherDialogs.dialog(otherDialogs.create(kPlugin, "Autre", 1, kADMFloatingDialogStyle, nullptr, nullptr, 0));
    Workspace first(o), second(o);
    first.restore(*s.host.adm);
    second.restore(otherDialogs);
    s.host.adm->set_place(panel, 200, 300);
    otherDialogs.set_place(other, 400, 500);
    ASSERT_TRUE(first.save(*s.host.adm));
    ASSERT_TRUE(second.save(otherDialogs));
    EXPECT_EQ(slurp(dir / "ws"), "# Tetrax workspace: palette VISIBLE TOP LEFT NAME\n"
                                 "palette 1 400 500 Autre\npalette 1 200 300 Tetrax\n");
}

} // namespace
