// Building a host: every model the plug-ins reach, then every suite table over them.
#include "core/host.h"

#include "adm/dialog_manager.h"
#include "adm/workspace.h"
#include "annotate/annotators.h"
#include "document/document.h"
#include "document/view.h"
#include "files/document_files.h"
#include "loader/loader.h"
#include "menus/menus.h"
#include "notifiers/notifiers.h"
#include "prefs/prefs.h"
#include "resources/resources.h"
#include "suites/suites.h"
#include "text/unicode_strings.h"
#include "tools/tools.h"

namespace host {

namespace {

// The models that follow the plug-ins' own state, in the order they may refer to each other.
void make_session_models(Host& host) {
    host.strings = std::make_shared<UnicodeStrings>();
    host.document = std::make_shared<Document>();
    host.adm = std::make_shared<DialogManager>();
    host.workspace = std::make_shared<Workspace>(host);
    host.menus = std::make_shared<MenuBar>(host);
    host.tools = std::make_shared<ToolPalette>(host);
    host.annotators = std::make_shared<Annotators>();
    host.notifiers = std::make_shared<Notifiers>(host);
    host.loader = std::make_shared<PluginLoader>(host);
}

} // namespace

void build_models(Host& host) {
    host.prefs = std::make_shared<PrefStore>(host.options.prefsFile);
    host.view = std::make_shared<View>();
    host.resources = std::make_shared<Resources>();
    make_session_models(host);
    // The document's file outlives a rebuilt state (undo): it follows the new document.
    host.files = std::make_shared<DocumentFiles>(
        *host.document, DocumentFileOptions{host.options.documentsFolder, host.options.recoveryFolder});

    SuiteRegistry& r = host.registry;
    register_sp_suites(r);
    register_notifier_suite(r);
    register_context_suite(r);
    register_menu_suite(r);
    register_tool_suite(r);
    register_url_suite(r);
    register_unused_suites(r);

    register_art_suite(r);
    register_path_suite(r);
    register_layer_suite(r);
    register_transform_suite(r);
    register_realmath_suite(r);
    register_unicode_suite(r);
    register_preference_suite(r);
    register_view_suite(r);
    register_annotator_suites(r);
    register_aslib_suite(r);

    register_adm_basic_suite(r);
    register_adm_dialog_suites(r);
    register_adm_item_suites(r);
    register_adm_misc_suites(r);
}

void rebuild_models(Host& host, std::shared_ptr<PrefStore> prefs) {
    // As the host's destructor: plug-ins' registrations go before the models they point into.
    host.loader.reset();
    host.annotators.reset();
    host.tools.reset();
    host.menus.reset();
    host.notifiers.reset();
    host.workspace.reset();
    host.adm.reset();
    host.document.reset();
    host.strings.reset();
    host.prefs = std::move(prefs);
    make_session_models(host);
    if (host.files) host.files->rebind(*host.document);
}

} // namespace host
