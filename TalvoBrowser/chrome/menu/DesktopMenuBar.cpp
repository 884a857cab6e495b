/*
 * Builds the menu bar as a Gio menu tree and keeps the application actions behind it current.
 * installAccelerators is the way in: it creates DesktopMenuBarCommands, which registers an action
 * per table row, and then binds the shortcuts. From there a change of key context, page or watched
 * switch leads to refresh, which updates enabled and toggle states. Only when menuStructure gives
 * a new result does refresh call the hook that makes refreshMenuBar patch the menu. A chosen item
 * comes back through activate, which works on a copy of the key window's context.
 */
#include "chrome/menu/DesktopMenuBar.h"

#include "chrome/commands/DesktopWindowKeyCommands.h"
#include "chrome/menu/DesktopCommandFocus.h"
#include "chrome/page/DesktopPageObservation.h"
#include "foundation/AsciiText.h"
#include "language/AppLanguage.h"
#include "runtime/GLibOwnership.h"

#include <fmt/format.h>

#include <map>

namespace {

std::string detailedAction(const DesktopMenuCommandInfo& info) { return "app." + std::string(info.actionName); }

// Items of one section, in table order, as menu sections split at dividers.
void appendSection(Gio::Menu& menu, DesktopMenuSection section, const DesktopBrowserCommandContext* context) {
  if (!isDesktopMenuSectionPresent(section, context)) return;
  auto current = Gio::Menu::create();
  for (const auto& info : desktopMenuCommands()) {
    if (info.section != section) continue;
    // A divider closes the running group and starts a new one. The count check keeps a divider on
    // the section's first item from adding an empty group.
    if (info.dividerBefore && current->get_n_items() > 0) {
      menu.append_section(current);
      current = Gio::Menu::create();
    }
    current->append(AppLanguage::localized(desktopMenuTitleKey(info.command, context)), detailedAction(info));
  }
  if (current->get_n_items() > 0) menu.append_section(current);
}

Glib::RefPtr<Gio::Menu> submenu(std::initializer_list<DesktopMenuSection> sections,
                                const DesktopBrowserCommandContext* context) {
  auto menu = Gio::Menu::create();
  for (auto section : sections) appendSection(*menu, section, context);
  return menu;
}

// What the menu's items and titles depend on besides enabled states.
std::tuple<bool, bool, bool, bool> menuStructure(const DesktopBrowserCommandContext* context) {
  // refresh compares this tuple with the previous one to decide whether the menu is rebuilt.
  // Anything new that adds, removes or renames items has to be represented here, or the menu keeps
  // its old items until something else rebuilds it.
  return {isDesktopMenuSectionPresent(DesktopMenuSection::pageCommands, context),
          isDesktopMenuSectionPresent(DesktopMenuSection::pageTools, context),
          context && context->readerContext.has_value(),
          isDesktopMenuSectionPresent(DesktopMenuSection::book, context)};
}

// A menu title that Alt and the letter open: the letter is marked where the
// title has it, else it follows in brackets ("文件(_F)"); underscores of the
// title itself stay literal.
std::string withMnemonic(std::string_view title, char letter) {
  // With the letter 'f', "File" becomes "_File", and a title without an f gets "(_F)" at its end.
  // Going byte by byte does not break UTF-8 titles, since the bytes of a multi-byte character are
  // never ASCII.
  std::string marked;
  bool placed = false;
  for (const char c : title) {
    if (c == '_') {
      marked += "__";
      continue;
    }
    // Only the title's side is lowercased, so the letter must be passed in lower case. placed
    // limits the mark to the first match.
    if (!placed && foundation::asciiLowercased(c) == letter) {
      marked += '_';
      placed = true;
    }
    marked += c;
  }
  if (!placed) marked += fmt::format("(_{})", foundation::asciiUppercased(letter));
  return marked;
}

std::string windowAction(const DesktopWindowKeyCommandInfo& info) {
  return std::string(info.group) + "." + std::string(info.actionName);
}

// Cut, Copy, Paste and Select All, with the keys the focused widget answers.
Glib::RefPtr<Gio::Menu> clipboardSection() {
  auto section = Gio::Menu::create();
  for (const auto& info : desktopWindowKeyCommands()) {
    // Commands without a title key have shortcuts only and get no menu item.
    if (info.titleKey.empty()) continue;
    auto item = Gio::MenuItem::create(AppLanguage::localized(info.titleKey), windowAction(info));
    // installAccelerators does not bind these keys, so GTK has no shortcut to show for the action.
    // The attribute makes the item display the first key without binding it application-wide.
    if (info.keysStayWithFocus && !info.accelerators.empty())
      item->set_attribute_value("accel", Glib::Variant<Glib::ustring>::create(std::string(info.accelerators.front())));
    section->append_item(item);
  }
  return section;
}

// The iterator hands over a reference to each value, which adopt takes without adding another. The
// name stays the iterator's own and is copied into the map's key.
std::map<std::string, runtime::GObjectRef<GVariant>> itemAttributes(GMenuModel* menu, int index) {
  std::map<std::string, runtime::GObjectRef<GVariant>> found;
  const auto attributes =
      runtime::GObjectRef<GMenuAttributeIter>::adopt(g_menu_model_iterate_item_attributes(menu, index));
  const char* name = nullptr;
  GVariant* value = nullptr;
  while (g_menu_attribute_iter_get_next(attributes.get(), &name, &value))
    found.emplace(name, runtime::GObjectRef<GVariant>::adopt(value));
  return found;
}

// As with the attributes, each linked model arrives with a reference that the map then owns. Links
// are the item's submenu and sections, by link name.
std::map<std::string, runtime::GObjectRef<GMenuModel>> itemLinks(GMenuModel* menu, int index) {
  std::map<std::string, runtime::GObjectRef<GMenuModel>> found;
  const auto links = runtime::GObjectRef<GMenuLinkIter>::adopt(g_menu_model_iterate_item_links(menu, index));
  const char* name = nullptr;
  GMenuModel* linked = nullptr;
  while (g_menu_link_iter_get_next(links.get(), &name, &linked))
    found.emplace(name, runtime::GObjectRef<GMenuModel>::adopt(linked));
  return found;
}

// Declared ahead because sameMenuItem and sameMenu call each other, one level deeper each time.
bool sameMenu(GMenuModel* a, GMenuModel* b);

// Same titles, actions and attributes, and submenus and sections alike all the way down.
bool sameMenuItem(GMenuModel* a, int indexA, GMenuModel* b, int indexB) {
  const auto attributesA = itemAttributes(a, indexA), attributesB = itemAttributes(b, indexB);
  // With equal sizes, finding every name of A in B is enough: B cannot have an extra one. The
  // order of attributes therefore does not matter.
  if (attributesA.size() != attributesB.size()) return false;
  for (const auto& [name, value] : attributesA) {
    const auto other = attributesB.find(name);
    if (other == attributesB.end() || !g_variant_equal(value.get(), other->second.get())) return false;
  }
  const auto linksA = itemLinks(a, indexA), linksB = itemLinks(b, indexB);
  if (linksA.size() != linksB.size()) return false;
  for (const auto& [name, model] : linksA) {
    const auto other = linksB.find(name);
    if (other == linksB.end() || !sameMenu(model.get(), other->second.get())) return false;
  }
  return true;
}

// Items are compared by position, so the same items in another order count as a different menu.
bool sameMenu(GMenuModel* a, GMenuModel* b) {
  const int count = g_menu_model_get_n_items(a);
  if (count != g_menu_model_get_n_items(b)) return false;
  for (int i = 0; i < count; ++i)
    if (!sameMenuItem(a, i, b, i)) return false;
  return true;
}

// Lives on the heap and is deleted exactly once, either by the shutdown handler or by
// applicationGone when the application object is finalized first.
struct InstalledCommands {
  std::unique_ptr<DesktopMenuBarCommands> actions;
  runtime::ScopedConnection languageConnection;
  static void applicationGone(gpointer data, GObject*) { delete static_cast<InstalledCommands*>(data); }
};

} // namespace

DesktopMenuBar::DesktopMenuBar(std::string languageTag, const DesktopBrowserCommandContext* context)
    : tag(std::move(languageTag)), context(context) {}

Glib::RefPtr<Gio::Menu> DesktopMenuBar::menuModel() const {
  // A context given to the constructor wins over the key window's. Both may be null, and the
  // sections are then built for no context.
  const auto* shown = context ? context : DesktopCommandFocus::shared().keyContext();
  using S = DesktopMenuSection;
  auto bar = Gio::Menu::create();

  auto application = submenu({S::application}, shown);
  // Quit is not in the command table, so it is appended by hand as a section of its own, as is
  // Close Window in the File menu below.
  auto quit = Gio::Menu::create();
  quit->append(AppLanguage::localized("menu.quit"), "app.quit");
  application->append_section(quit);
  bar->append_submenu(withMnemonic(AppLanguage::localized("desktop.menu.app"), 'b'), application);

  auto file = submenu({S::newItems, S::close}, shown);
  auto windows = Gio::Menu::create();
  windows->append(AppLanguage::localized("menu.closeWindow"), "win.close-window");
  file->append_section(windows);
  bar->append_submenu(withMnemonic(AppLanguage::localized("menu.file"), 'f'), file);

  auto edit = Gio::Menu::create();
  edit->append_section(clipboardSection());
  appendSection(*edit, S::address, shown);
  bar->append_submenu(withMnemonic(AppLanguage::localized("desktop.menu.edit"), 'e'), edit);
  bar->append_submenu(withMnemonic(AppLanguage::localized("desktop.menu.view"), 'v'),
                      submenu({S::pageCommands, S::find, S::toolbar, S::controller}, shown));
  bar->append_submenu(withMnemonic(AppLanguage::localized("desktop.pageTools"), 't'), submenu({S::pageTools}, shown));
  // While a text book is open, its own menu.
  if (isDesktopMenuSectionPresent(S::book, shown))
    bar->append_submenu(withMnemonic(AppLanguage::localized("desktop.menu.book"), 'k'), submenu({S::book}, shown));
  bar->append_submenu(withMnemonic(AppLanguage::localized("desktop.library"), 'l'), submenu({S::library}, shown));
  bar->append_submenu(withMnemonic(AppLanguage::localized("desktop.games"), 'g'), submenu({S::games}, shown));
  return bar;
}

void DesktopMenuBar::refreshMenuBar(Gtk::Application& application) {
  // Built without a context, so the menu follows the key window.
  auto fresh = DesktopMenuBar(AppLanguage::storedTag()).menuModel();
  // Open windows hold on to the menu they were given: refill it rather than replace it.
  auto bar = std::dynamic_pointer_cast<Gio::Menu>(application.get_menubar());
  // The first call finds no menu bar and installs the fresh one; later calls find that same object
  // and edit it.
  if (!bar) {
    application.set_menubar(fresh);
    return;
  }
  // Every window's menu bar builds its widgets again for each changed item, so
  // only the menus between the unchanged first and last ones are replaced (a new
  // window changes one or none; a book's menu comes in between).
  auto* shown = G_MENU_MODEL(bar->gobj());
  auto* built = G_MENU_MODEL(fresh->gobj());
  const int shownCount = g_menu_model_get_n_items(shown), builtCount = g_menu_model_get_n_items(built);
  // Suppose seven menus are shown and a book's menu arrives at index 5 of eight. The first five
  // match, so head is 5, and the last two match, so tail is 2. Nothing is removed, and only index
  // 5 is inserted.
  int head = 0;
  while (head < shownCount && head < builtCount && sameMenuItem(shown, head, built, head)) ++head;
  int tail = 0;
  // head + tail must stay below both counts, or an item could be counted from both ends. For two
  // identical bars head already reaches the count, tail stays 0, and neither loop below does
  // anything.
  while (head + tail < shownCount && head + tail < builtCount &&
         sameMenuItem(shown, shownCount - 1 - tail, built, builtCount - 1 - tail))
    ++tail;
  // Removing from the back keeps the indexes of the items still to be removed valid.
  for (int i = shownCount - tail - 1; i >= head; --i) g_menu_remove(bar->gobj(), i);
  for (int i = head; i < builtCount - tail; ++i) {
    // The new item copies the built item's attributes and links, so the submenu model itself is
    // shared, not rebuilt. What was removed is gone by now, so i is the same position in both
    // menus.
    const auto item = runtime::GObjectRef<GMenuItem>::adopt(g_menu_item_new_from_model(built, i));
    g_menu_insert_item(bar->gobj(), i, item.get());
  }
}

void DesktopMenuBar::installAccelerators(Gtk::Application& application) {
  auto* app = &application;
  // Captures the plain pointer by value, because the closure outlives this call. It can also run
  // during the construction below, when the first refresh finds a structure other than the initial
  // one.
  auto refreshMenu = [app] { refreshMenuBar(*app); };
  // The actions and the language watch end at shutdown, or when the
  // application object goes without one (tests), never outliving it.
  auto* installed = new InstalledCommands{
      std::make_unique<DesktopMenuBarCommands>(
          *app, DesktopMenuBarCommands::Hooks{[app] { app->activate_action("new-window"); }, refreshMenu}),
      {}};
  installed->languageConnection = AppLanguage::signalChanged().connect(refreshMenu);
  // Covers an application object that is finalized without a shutdown signal.
  g_object_weak_ref(G_OBJECT(app->gobj()), InstalledCommands::applicationGone, installed);
  app->signal_shutdown().connect([app, installed] {
    // The weak reference has to go before the delete; otherwise finalizing the application would
    // delete the same object again.
    g_object_weak_unref(G_OBJECT(app->gobj()), InstalledCommands::applicationGone, installed);
    delete installed;
  });
  for (const auto& info : desktopMenuCommands()) {
    std::vector<Glib::ustring> keys;
    if (!info.accelerator.empty()) keys.emplace_back(std::string(info.accelerator));
    for (const auto key : desktopMenuAdditionalAccelerators(info.command)) keys.emplace_back(std::string(key));
    // Replaces the action's whole list of shortcuts, so the main key and the additional ones are
    // gathered first and set in one call.
    if (!keys.empty()) app->set_accels_for_action(detailedAction(info), keys);
  }
  for (const auto& info : desktopWindowKeyCommands()) {
    // Binding these on the application would take the keys away from the focused widget, which is
    // meant to answer them itself.
    if (info.keysStayWithFocus) continue;
    std::vector<Glib::ustring> keys;
    for (const auto key : info.accelerators) keys.emplace_back(std::string(key));
    app->set_accels_for_action(windowAction(info), keys);
  }
  app->set_accel_for_action("win.close-window", "<Primary><Shift>w");
  app->set_accel_for_action("app.quit", "<Primary>q");

  // With no active window the key window becomes null, and keyContext then returns null. The focus
  // holder compares addresses, so windows must publish under the same Gtk::Window pointer that is
  // given here and on removal.
  app->property_active_window().signal_changed().connect(
      [app] { DesktopCommandFocus::shared().setKeyWindow(app->get_active_window()); });
  // A closed window's closures must never run, and a new window may reuse its address.
  app->signal_window_removed().connect([](Gtk::Window* window) { DesktopCommandFocus::shared().withdraw(window); });
}

DesktopMenuBarCommands::DesktopMenuBarCommands(Gio::ActionMap& actions, Hooks hooks)
    : map(actions), hooks(std::move(hooks)) {
  // Every table row gets its action before the first refresh, which looks actions up with at() and
  // would throw for a missing one.
  for (const auto& info : desktopMenuCommands()) {
    Glib::RefPtr<Gio::SimpleAction> action;
    const auto command = info.command;
    if (command == DesktopMenuCommand::toggleBold || command == DesktopMenuCommand::onScreenController ||
        command == DesktopMenuCommand::bookNightMode || command == DesktopMenuCommand::bookAutoPaging) {
      // The shown state is the published one; a click only sends the toggle.
      action = Gio::SimpleAction::create_bool(std::string(info.actionName), false);
      // Activating a boolean action without an activate handler requests the opposite state.
      // Handling that request here replaces the default of storing it, so the check mark moves
      // only when refresh sets the published state.
      action->signal_change_state().connect([this, command](const Glib::VariantBase&) { activate(command); });
    } else {
      action = Gio::SimpleAction::create(std::string(info.actionName));
      action->signal_activate().connect([this, command](const Glib::VariantBase&) { activate(command); });
    }
    map.add_action(action);
    byCommand.emplace(command, action);
  }
  // Connected before the first refresh, which brings in a context published before this object
  // existed.
  focusConnection = DesktopCommandFocus::shared().changed.connect([this] { refresh(); });
  refresh();
}

DesktopMenuBarCommands::~DesktopMenuBarCommands() {
  // The connections' closures hold this, so they are cut before the actions go. The action map is
  // held by reference and must outlive this object.
  focusConnection.reset();
  pageConnection.reset();
  for (auto& watch : switchWatches) watch.connection.reset();
  for (const auto& info : desktopMenuCommands()) map.remove_action(std::string(info.actionName));
}

Glib::RefPtr<Gio::SimpleAction> DesktopMenuBarCommands::action(DesktopMenuCommand command) const {
  auto found = byCommand.find(command);
  return found == byCommand.end() ? nullptr : found->second;
}

void DesktopMenuBarCommands::refresh() {
  const auto* context = DesktopCommandFocus::shared().keyContext();
  nembra::WebPageModel* page = context ? context->page : nullptr;
  // A window publishes often with the same page; the connection is then kept. Only another page,
  // or none, replaces it.
  if (page != observedPage) {
    pageConnection.reset();
    observedPage = page;
    if (page) pageConnection = observeDesktopPage(page, [this] { refresh(); });
  }
  observeSwitches(context);
  const auto state = desktopPageState(page);
  const DesktopMenuEnvironment environment{true, hooks.openWindowWithoutContext};
  for (const auto& item : evaluateDesktopMenu(context, state, environment)) {
    const auto& action = byCommand.at(item.command);
    action->set_enabled(item.isEnabled);
    // set_state stores the value without going through the change-state handler, so a refresh
    // never triggers the command itself.
    if (item.toggleState) action->set_state(Glib::Variant<bool>::create(*item.toggleState));
  }
  const auto now = menuStructure(context);
  // Page changes such as loading progress bring many refreshes, and this check keeps them from
  // rebuilding the menu.
  if (now != structure) {
    // Stored before the hook runs, so a refresh started from within the hook sees no difference
    // and does not call it again.
    structure = now;
    if (hooks.menuStructureChanged) hooks.menuStructureChanged();
  }
}

void DesktopMenuBarCommands::observeSwitches(const DesktopBrowserCommandContext* context) {
  // The Book menu's checks show the window's night mode and the book's automatic
  // paging, whose actions change state without the window publishing again.
  const std::array<GActionGroup*, 2> groups{context ? context->commands.get() : nullptr,
                                            context && context->readerContext ? context->readerContext->book.get()
                                                                              : nullptr};
  // The position in groups matches the one in switchWatches: 0 is the window's group, 1 the
  // book's.
  for (std::size_t i = 0; i < groups.size(); ++i) {
    auto& watch = switchWatches[i];
    // The watch holds a reference to its group, so a new group cannot turn up at the same address
    // and be mistaken for the old one.
    if (watch.group && G_ACTION_GROUP(watch.group->gobj()) == groups[i]) continue;
    watch.connection.reset();
    // Passing true makes the wrapper take a reference of its own, as the raw pointer only borrows
    // the context's.
    watch.group = groups[i] ? Glib::wrap(groups[i], true) : nullptr;
    if (watch.group)
      watch.connection = watch.group->signal_action_state_changed().connect(
          [this](const Glib::ustring&, const Glib::VariantBase&) { refresh(); });
  }
}

void DesktopMenuBarCommands::activate(DesktopMenuCommand command) {
  const auto* key = DesktopCommandFocus::shared().keyContext();
  // The closures may publish a new context, which replaces the one in the
  // focus holder: act on a copy.
  std::optional<DesktopBrowserCommandContext> context;
  // Without a key context the command is still passed on with a null one, which lets New Window
  // work through its hook.
  if (key) context = *key;
  const DesktopBrowserCommandContext* current = context ? &*context : nullptr;
  nembra::WebPageModel* page = current ? current->page : nullptr;
  const DesktopMenuEnvironment environment{true, hooks.openWindowWithoutContext};
  // The rules get the page's state as of this moment, not as of the last refresh. The stop closure
  // may hold a null page, which stopDesktopPage ignores.
  performDesktopMenuCommand(command, current, desktopPageState(page), environment, [page] { stopDesktopPage(page); });
}
