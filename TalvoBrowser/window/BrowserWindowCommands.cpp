/*
 * Fills two GIO action groups from command rows, with each action named by its command's table,
 * and lets the window enable, toggle and run them by enum value. Screen commands share the window
 * group with the window's own, so names must not clash between those two tables. A click or key
 * reaches the row's callback through the action; setEnabled and setToggled find the action by name
 * and do nothing when it was not installed. Window rows and switches belong in place before
 * followWindow, which hands that group's actions to the application window one by one as they
 * stand then.
 */
#include "window/BrowserWindowCommands.h"

#include "app/style/WindowOf.h"

namespace {

// Each callback is copied into its handler because the elements of an initializer list are const
// and gone after the call. Adding a name that the group already has replaces the earlier action.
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

// A switch whose state moves only through setSwitch: with handlers connected to both signals, GIO
// no longer flips the state by itself. The change handler runs `toggle` only when the wanted state
// differs, so with the switch on, asking for true does nothing and asking for false toggles once.
// It holds the action as a plain pointer, since a counted reference inside the action's own
// handler would keep the action alive for good.
void addSwitch(Gio::SimpleActionGroup& actions, std::string_view name, bool isOn, std::function<void()> toggle) {
  auto added = Gio::SimpleAction::create_bool(std::string(name), isOn);
  added->signal_activate().connect([toggle](const Glib::VariantBase&) { toggle(); });
  added->signal_change_state().connect([toggle, action = added.get()](const Glib::VariantBase& wanted) {
    bool isOn = false;
    action->get_state(isOn);
    if (Glib::VariantBase::cast_dynamic<Glib::Variant<bool>>(wanted).get() != isOn) toggle();
  });
  actions.add_action(added);
}

// A switch that was not installed reads as off.
bool isSwitchOn(Gio::SimpleActionGroup& actions, std::string_view name) {
  auto found = std::dynamic_pointer_cast<Gio::SimpleAction>(actions.lookup_action(std::string(name)));
  bool isOn = false;
  if (found) found->get_state(isOn);
  return isOn;
}

// Whether the state changed.
bool setSwitch(Gio::SimpleActionGroup& actions, std::string_view name, bool isOn) {
  auto found = std::dynamic_pointer_cast<Gio::SimpleAction>(actions.lookup_action(std::string(name)));
  if (!found) return false;
  bool current = false;
  found->get_state(current);
  if (current == isOn) return false;
  // Writes the state directly without raising change_state, so following the setting does not run
  // `toggle` again.
  found->set_state(Glib::Variant<bool>::create(isOn));
  return true;
}

// Borrowed pointer with no reference added; callers that hand it out retain it themselves.
GActionGroup* asGroup(const Glib::RefPtr<Gio::SimpleActionGroup>& actions) { return G_ACTION_GROUP(actions->gobj()); }

} // namespace

BrowserWindowCommands::BrowserWindowCommands(Gtk::Widget& owner) {
  owner.insert_action_group(std::string(browserWindowCommands.group), windowActions);
  owner.insert_action_group(std::string(selectedTabCommands.group), tabActions);
}

BrowserWindowCommands::~BrowserWindowCommands() {
  // Comes before the groups are emptied: followWindow takes the names to withdraw from
  // windowActions, and an empty group would leave the actions on the window.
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
  // One action serves all page tools, with the tool's raw name as its string parameter. GIO turns
  // away a parameter of another type before the handler's cast, and a name that matches no tool is
  // ignored.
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

void BrowserWindowCommands::installSwitch(BrowserWindowCommand command, bool isOn, std::function<void()> toggle) {
  addSwitch(*windowActions, browserWindowCommands.name(command), isOn, std::move(toggle));
}

void BrowserWindowCommands::installSwitch(SelectedTabCommand command, bool isOn, std::function<void()> toggle) {
  addSwitch(*tabActions, selectedTabCommands.name(command), isOn, std::move(toggle));
}

void BrowserWindowCommands::setToggled(BrowserWindowCommand command, bool isOn) {
  // Emitted only on a real change, so a listener that sets the same value again does not start a
  // loop.
  if (setSwitch(*windowActions, browserWindowCommands.name(command), isOn)) toggledChanged.emit();
}

void BrowserWindowCommands::setToggled(SelectedTabCommand command, bool isOn) {
  if (setSwitch(*tabActions, selectedTabCommands.name(command), isOn)) toggledChanged.emit();
}

bool BrowserWindowCommands::isToggled(BrowserWindowCommand command) const {
  return isSwitchOn(*windowActions, browserWindowCommands.name(command));
}

bool BrowserWindowCommands::isToggled(SelectedTabCommand command) const {
  return isSwitchOn(*tabActions, selectedTabCommands.name(command));
}

void BrowserWindowCommands::setEnabled(BrowserWindowCommand command, bool enabled) {
  setActionEnabled(*windowActions, browserWindowCommands, command, enabled);
}

void BrowserWindowCommands::setEnabled(SelectedTabCommand command, bool enabled) {
  setActionEnabled(*tabActions, selectedTabCommands, command, enabled);
}

void BrowserWindowCommands::setEnabled(BrowserScreenCommand command, bool enabled) {
  setActionEnabled(*windowActions, browserScreenCommands, command, enabled);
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
  // The leading :: picks the free function; without it the member of the same name would hide it.
  return ::activatePageTool(asGroup(tabActions), tool);
}

runtime::GObjectRef<GActionGroup> BrowserWindowCommands::windowGroup() const {
  // The caller gets a reference of its own and may outlive this object, but then holds a group
  // without actions.
  return runtime::GObjectRef<GActionGroup>::retain(asGroup(windowActions));
}

runtime::GObjectRef<GActionGroup> BrowserWindowCommands::tabGroup() const {
  return runtime::GObjectRef<GActionGroup>::retain(asGroup(tabActions));
}

void BrowserWindowCommands::followWindow(Gtk::Window* window) {
  auto* application = applicationWindowOf(window);
  // Staying in the same application window changes nothing, so window actions added since the last
  // join are not picked up here.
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
    // The tab group joins whole, so tab commands installed later show up in the window too, unlike
    // the window actions added singly above.
    joined->insert_action_group(tabGroupName, tabActions);
  }
}
