// The workspace: palettes get their place and visibility back in the next session.
#include "adm/dialog_manager.h"
#include "adm/workspace.h"
#include "core/host.h"
#include "resources/resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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

} // namespace
