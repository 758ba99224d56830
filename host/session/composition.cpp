// The composition root, beside the session that uses it: every model the plug-ins reach, each given
// the peers it uses, then every suite table over them; the host's making and unmaking, which need
// the models' types.
#include "core/host.h"

#include "adm/dialog_input.h"
#include "adm/dialog_manager.h"
#include "adm/workspace.h"
#include "annotate/annotators.h"
#include "document/document.h"
#include "document/view.h"
#include "files/document_files.h"
#include "loader/loader.h"
#include "measure/calibration.h"
#include "measure/figures.h"
#include "snap/snapper.h"
#include "menus/menus.h"
#include "notifiers/notifiers.h"
#include "prefs/prefs.h"
#include "resources/resources.h"
#include "suites/suites.h"
#include "text/unicode_strings.h"
#include "tools/editor.h"
#include "tools/tools.h"

namespace host {

namespace {

// The models that follow the plug-ins' own state, each after what it uses.
void make_session_models(Host& host) {
    host.strings = std::make_unique<UnicodeStrings>();
    host.document = std::make_unique<Document>(host.prefs.get());
    host.adm = std::make_unique<DialogManager>(host);
    host.input = std::make_unique<DialogInput>(*host.adm);
    host.workspace = std::make_unique<Workspace>(host);
    host.menus = std::make_unique<MenuBar>(host);
    host.tools = std::make_unique<ToolPalette>(host);
    host.editor = std::make_unique<Editor>(host);
    host.calibration = std::make_unique<Calibration>(host);
    host.figures = std::make_unique<Figures>(host, *host.editor);
    host.snapper = std::make_unique<Snapper>(*host.document);
    host.annotators = std::make_unique<Annotators>(*host.document, *host.view, host.send);
    host.notifiers = std::make_unique<Notifiers>(host);
    host.loader = std::make_unique<PluginLoader>(host);
}

} // namespace

Host::Host(HostOptions opts) : slot_(this), options(std::move(opts)) {}

Host::~Host() = default;

void build_models(Host& host) {
    host.prefs = std::make_unique<PrefStore>(host.options.prefsFile, &host.log);
    host.view = std::make_unique<View>();
    host.resources = std::make_unique<Resources>(&host.log);
    make_session_models(host);
    // The document's file outlives a rebuilt state (undo): it follows the new document.
    host.files = std::make_unique<DocumentFiles>(
        *host.document, DocumentFileOptions{host.options.documentsFolder, host.options.recoveryFolder});
    host.files->set_pdf_budget(host.options.pdfBudget);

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

void rebuild_models(Host& host, std::unique_ptr<PrefStore> prefs) {
    // In the reverse of their order in Host, as its destructor takes them: the plug-ins'
    // registrations go before the models they point into.
    host.loader.reset();
    host.notifiers.reset();
    host.annotators.reset();
    host.snapper.reset();
    host.figures.reset();
    host.calibration.reset();
    host.editor.reset();
    host.tools.reset();
    host.menus.reset();
    host.workspace.reset();
    host.input.reset();
    host.adm.reset();
    host.document.reset();
    host.prefs = std::move(prefs);
    host.strings.reset();
    make_session_models(host);
    if (host.files) host.files->rebind(*host.document);
}

} // namespace host
