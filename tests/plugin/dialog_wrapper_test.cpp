// The panel as a modeless dialog wrapper, through the real plug-in: bound to its object by the user
// data, and removed with the object at the application's shut-down without being destroyed twice.
#include "plugin_fixture.h"

#include "AINotifier.h"
#include "notifiers/notifiers.h"
#include "adm/dialog_manager.h"

#include <gtest/gtest.h>

namespace {

using tetrax_test::PluginSession;

TEST(DialogWrapper, ThePanelGoesWithItsObjectAtTheApplicationShutDown) {
    PluginSession s;
    s.start();
    host::AdmDialog* panel = s.dialog("Tetrax");
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(panel->userData, nullptr) << "the object is found from the dialog";
    EXPECT_NE(panel->destroy, nullptr) << "the host's destruction reaches the object";
    const size_t before = s.dialogs().dialog_order().size();

    // Deleting the object removes the dialog; its destroy procedure was cleared first, so the object
    // is not deleted a second time from inside its own destructor (the sanitizers would say so).
    s.host().notifiers->notify(kAIApplicationShutdownNotifier);
    EXPECT_EQ(s.dialog("Tetrax"), nullptr);
    EXPECT_EQ(s.dialogs().dialog_order().size(), before - 1);
    EXPECT_TRUE(s.misuses().empty());

    // A second notification finds no panel and changes nothing.
    s.host().notifiers->notify(kAIApplicationShutdownNotifier);
    EXPECT_EQ(s.dialogs().dialog_order().size(), before - 1);
}

} // namespace
