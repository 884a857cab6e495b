#include "window/BrowserWindowCommands.h"

BrowserWindowCommands::BrowserWindowCommands(Gtk::Widget& owner) {
  owner.insert_action_group(std::string(browserWindowCommands.group), actions);
}

BrowserWindowCommands::~BrowserWindowCommands() {
  followWindow(nullptr);
  // Whoever still holds the group finds it empty: the handlers went with their owner.
  for (const auto& name : actions->list_actions()) actions->remove_action(name);
}

void BrowserWindowCommands::install(std::initializer_list<Row> rows,
                                    std::function<void(DesktopPageTool)> runPageTool) {
  for (const auto& row : rows) {
    auto added = Gio::SimpleAction::create(std::string(browserWindowCommands.name(row.command)));
    added->signal_activate().connect([run = row.run](const Glib::VariantBase&) { run(); });
    actions->add_action(added);
  }
  auto tool = Gio::SimpleAction::create(std::string(browserWindowCommands.name(BrowserWindowCommand::pageTool)),
                                        Glib::VARIANT_TYPE_STRING);
  tool->signal_activate().connect([run = std::move(runPageTool)](const Glib::VariantBase& parameter) {
    const auto raw = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get();
    if (const auto chosen = desktopPageToolFromRaw(raw.raw())) run(*chosen);
  });
  actions->add_action(tool);
}

Glib::RefPtr<Gio::SimpleAction> BrowserWindowCommands::action(BrowserWindowCommand command) const {
  return std::dynamic_pointer_cast<Gio::SimpleAction>(
      actions->lookup_action(std::string(browserWindowCommands.name(command))));
}

void BrowserWindowCommands::setEnabled(BrowserWindowCommand command, bool enabled) {
  if (auto found = action(command); found && found->get_enabled() != enabled) found->set_enabled(enabled);
}

bool BrowserWindowCommands::isEnabled(BrowserWindowCommand command) const {
  return browserWindowCommands.isEnabled(G_ACTION_GROUP(actions->gobj()), command);
}

bool BrowserWindowCommands::activate(BrowserWindowCommand command) {
  return browserWindowCommands.activate(G_ACTION_GROUP(actions->gobj()), command);
}

bool BrowserWindowCommands::activatePageTool(DesktopPageTool tool) {
  return ::activatePageTool(G_ACTION_GROUP(actions->gobj()), tool);
}

runtime::GObjectRef<GActionGroup> BrowserWindowCommands::group() const {
  return runtime::GObjectRef<GActionGroup>::retain(G_ACTION_GROUP(actions->gobj()));
}

void BrowserWindowCommands::followWindow(Gtk::Window* window) {
  auto* application = dynamic_cast<Gtk::ApplicationWindow*>(window);
  if (application == joined) return;
  const auto names = actions->list_actions();
  if (joined)
    for (const auto& name : names) joined->remove_action(name);
  joined = application;
  if (joined)
    for (const auto& name : names) joined->add_action(actions->lookup_action(name));
}
