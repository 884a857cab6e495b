#include "window/BrowserWindowCommands.h"

#include "app/style/WindowOf.h"

namespace {

template <typename Command, std::size_t Count>
void addRows(Gio::SimpleActionGroup& actions, const runtime::CommandTable<Command, Count>& table,
             std::initializer_list<BrowserWindowCommands::Row<Command>> rows) {
  for (const auto& row : rows) {
    auto added = Gio::SimpleAction::create(std::string(table.name(row.command)));
    added->signal_activate().connect([run = row.run](const Glib::VariantBase&) { run(); });
    actions.add_action(added);
  }
}

template <typename Command, std::size_t Count>
void setActionEnabled(Gio::SimpleActionGroup& actions, const runtime::CommandTable<Command, Count>& table,
                      Command command, bool enabled) {
  auto found = std::dynamic_pointer_cast<Gio::SimpleAction>(actions.lookup_action(std::string(table.name(command))));
  if (found && found->get_enabled() != enabled) found->set_enabled(enabled);
}

GActionGroup* asGroup(const Glib::RefPtr<Gio::SimpleActionGroup>& actions) { return G_ACTION_GROUP(actions->gobj()); }

} // namespace

BrowserWindowCommands::BrowserWindowCommands(Gtk::Widget& owner) {
  owner.insert_action_group(std::string(browserWindowCommands.group), windowActions);
  owner.insert_action_group(std::string(selectedTabCommands.group), tabActions);
}

BrowserWindowCommands::~BrowserWindowCommands() {
  followWindow(nullptr);
  // Whoever still holds a group finds it empty: the handlers went with their owner.
  for (const auto& actions : {windowActions, tabActions})
    for (const auto& name : actions->list_actions()) actions->remove_action(name);
}

void BrowserWindowCommands::install(std::initializer_list<Row<BrowserWindowCommand>> rows) {
  addRows(*windowActions, browserWindowCommands, rows);
}

void BrowserWindowCommands::install(std::initializer_list<Row<SelectedTabCommand>> rows,
                                    std::function<void(DesktopPageTool)> runPageTool) {
  addRows(*tabActions, selectedTabCommands, rows);
  auto tool = Gio::SimpleAction::create(std::string(selectedTabCommands.name(SelectedTabCommand::pageTool)),
                                        Glib::VARIANT_TYPE_STRING);
  tool->signal_activate().connect([run = std::move(runPageTool)](const Glib::VariantBase& parameter) {
    const auto raw = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get();
    if (const auto chosen = desktopPageToolFromRaw(raw.raw())) run(*chosen);
  });
  tabActions->add_action(tool);
}

void BrowserWindowCommands::install(std::initializer_list<Row<BrowserScreenCommand>> rows) {
  addRows(*windowActions, browserScreenCommands, rows);
}

void BrowserWindowCommands::setEnabled(BrowserWindowCommand command, bool enabled) {
  setActionEnabled(*windowActions, browserWindowCommands, command, enabled);
}

void BrowserWindowCommands::setEnabled(SelectedTabCommand command, bool enabled) {
  setActionEnabled(*tabActions, selectedTabCommands, command, enabled);
}

bool BrowserWindowCommands::isEnabled(BrowserWindowCommand command) const {
  return browserWindowCommands.isEnabled(asGroup(windowActions), command);
}

bool BrowserWindowCommands::isEnabled(SelectedTabCommand command) const {
  return selectedTabCommands.isEnabled(asGroup(tabActions), command);
}

bool BrowserWindowCommands::isEnabled(BrowserScreenCommand command) const {
  return browserScreenCommands.isEnabled(asGroup(windowActions), command);
}

bool BrowserWindowCommands::activate(BrowserWindowCommand command) {
  return browserWindowCommands.activate(asGroup(windowActions), command);
}

bool BrowserWindowCommands::activate(SelectedTabCommand command) {
  return selectedTabCommands.activate(asGroup(tabActions), command);
}

bool BrowserWindowCommands::activate(BrowserScreenCommand command) {
  return browserScreenCommands.activate(asGroup(windowActions), command);
}

bool BrowserWindowCommands::activatePageTool(DesktopPageTool tool) {
  return ::activatePageTool(asGroup(tabActions), tool);
}

runtime::GObjectRef<GActionGroup> BrowserWindowCommands::windowGroup() const {
  return runtime::GObjectRef<GActionGroup>::retain(asGroup(windowActions));
}

runtime::GObjectRef<GActionGroup> BrowserWindowCommands::tabGroup() const {
  return runtime::GObjectRef<GActionGroup>::retain(asGroup(tabActions));
}

void BrowserWindowCommands::followWindow(Gtk::Window* window) {
  auto* application = applicationWindowOf(window);
  if (application == joined) return;
  const auto names = windowActions->list_actions();
  const std::string tabGroupName(selectedTabCommands.group);
  if (joined) {
    for (const auto& name : names) joined->remove_action(name);
    joined->remove_action_group(tabGroupName);
  }
  joined = application;
  if (joined) {
    // "win" is the application window's own group; "tab" is a group of its own there.
    for (const auto& name : names) joined->add_action(windowActions->lookup_action(name));
    joined->insert_action_group(tabGroupName, tabActions);
  }
}
