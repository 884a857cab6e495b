/*
 * Shows the store's providers twice, as rows of the settings tab and as the header's two menus,
 * and rebuilds either one whole when the store signals a change. A click never edits these widgets
 * directly: it calls the store or one of the callbacks given at construction, and the store's
 * signals lead back to refresh(). Errors take a shorter path, since the model's stateChanged runs
 * only refreshError() and leaves the rows alone. The menus follow a language change by themselves,
 * while the settings tab needs applyTexts() to be called.
 */
#include "ai/views/TalvoAISettingsView.h"

#include "app/icons/SystemSymbol.h"
#include "app/icons/TalvoIcon.h"
#include "language/AppLanguage.h"
#include "runtime/MainLoop.h"

namespace {

constexpr int contentPadding = 20;
constexpr int robotSize = 24;
constexpr int menuLabelMaximumChars = 22;
constexpr const char* noModel = "\u2014";

// A popover's item closes the popover, then acts once the click is over:
// the action may rebuild the menu that holds the item.
Gtk::Button& menuItem(Gtk::Widget& owner, Gtk::Box& items, Gtk::Popover& popover, const std::string& label,
                      const std::string& name, std::function<void()> action) {
  // The click handler keeps references to the owner and the popover, so both must outlive the
  // item. The items box is expected to sit inside that popover.
  auto* item = Gtk::make_managed<Gtk::Button>(label);
  item->add_css_class("flat");
  item->set_name(name);
  if (auto* text = dynamic_cast<Gtk::Label*>(item->get_child())) text->set_xalign(0);
  item->signal_clicked().connect([&owner, &popover, action = std::move(action)] {
    popover.popdown();
    // The idle slot holds its own copy of the action, so it still works after a rebuild has
    // removed the item. Tying it to the owner makes it do nothing if the owner is destroyed before
    // the loop gets to it.
    Glib::signal_idle().connect_once(sigc::track_obj(action, owner));
  });
  items.append(*item);
  return *item;
}

// The two labels belong to the caller, which can later change their texts without building the row
// again. Only the boxes around them are managed here.
Gtk::Box& menuLabel(Gtk::Label& title, Gtk::Label& value) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
  title.add_css_class("ai-menu-title");
  title.set_xalign(0);
  value.add_css_class("ai-menu-value");
  value.add_css_class("ai-muted");
  value.set_xalign(0);
  value.set_single_line_mode(true);
  // Ellipsizing and the width limit work together: a 40-character model name asks for about 22
  // characters of width and ends in an ellipsis, so the header does not grow with it.
  value.set_ellipsize(Pango::EllipsizeMode::END);
  value.set_max_width_chars(menuLabelMaximumChars);
  texts->append(title);
  texts->append(value);
  row->append(*texts);
  auto& chevron = makeSymbolImage(SystemSymbol::chevronDown, 13);
  chevron.set_valign(Gtk::Align::CENTER);
  row->append(chevron);
  return *row;
}

} // namespace

TalvoAISettingsView::TalvoAISettingsView(TalvoAICenterModel& m, TalvoAISettingsActions a)
    : model(m), actions(std::move(a)) {
  set_name("ai.settings");
  // With no horizontal scrolling the content has to fit the panel's width, which is why the error
  // line and the row labels wrap.
  set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  set_overlay_scrolling(false);
  set_vexpand(true);
  content.set_margin(contentPadding);
  errorLine.set_name("ai.error");
  errorLine.add_css_class("ai-danger");
  errorLine.set_xalign(0);
  errorLine.set_wrap(true);
  // A service's message may hold long runs without a space: they break anywhere rather than widen the panel.
  errorLine.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  errorLine.set_margin_start(4);
  errorLine.set_margin_end(4);
  content.append(errorLine);
  content.append(rows);

  auto* addContent = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 14);
  auto* plus = Gtk::make_managed<Gtk::Label>("+");
  plus->add_css_class("ai-add-plus");
  plus->add_css_class("ai-accent");
  addLabel.add_css_class("ai-add-label");
  addLabel.set_xalign(0);
  addLabel.set_hexpand(true);
  addContent->append(*plus);
  addContent->append(addLabel);
  addCard.set_child(*addContent);
  addCard.add_css_class("ai-add-card");
  addCard.set_name("ai.provider.add");
  addCard.signal_clicked().connect([this] {
    // The callback is copied before the call, so it stays alive even if it leads to this view
    // being destroyed. An empty one makes the card do nothing.
    if (auto add = actions.addProvider) add();
  });
  content.append(addCard);
  set_child(content);

  auto& store = model.store();
  // These slots hold a bare this. The connections member is declared last, so it is destroyed
  // before the labels and rows the slots touch.
  connections.add(store.signalProvidersChanged().connect([this] { refresh(); }));
  connections.add(store.signalSelectionChanged().connect([this] { refresh(); }));
  connections.add(model.stateChanged.connect([this] { refreshError(); }));
  // Also does the first fill, because applyTexts() ends in refresh(), which in turn sets the error
  // line.
  applyTexts();
}

TalvoAISettingsView::~TalvoAISettingsView() = default;

// Null when the id has no row. The pointer is good only until the next refresh(), which replaces
// every button.
Gtk::Button* TalvoAISettingsView::row(const foundation::UUID& id) {
  for (auto& [each, button] : rowButtons)
    if (each == id) return button;
  return nullptr;
}

void TalvoAISettingsView::refreshError() {
  const auto& error = model.errorMessage();
  errorLine.set_visible(error.has_value());
  if (error) errorLine.set_text(*error);
}

void TalvoAISettingsView::refresh() {
  refreshError();

  while (auto* child = rows.get_first_child()) rows.remove(*child);
  // Must go together with the rows just removed, or row() would hand out buttons that no longer
  // exist.
  rowButtons.clear();
  auto& store = model.store();
  for (const auto& provider : store.providers()) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->add_css_class("ai-provider-row");
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    auto* robot = Gtk::make_managed<TalvoIcon>(TalvoIconAsset::robot, robotSize);
    robot->add_css_class("talvo-fg-accent");
    robot->set_valign(Gtk::Align::CENTER);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 3);
    texts->set_valign(Gtk::Align::CENTER);
    texts->set_hexpand(true);
    auto* name = Gtk::make_managed<Gtk::Label>(provider.name);
    name->add_css_class("ai-provider-name");
    name->set_xalign(0);
    name->set_wrap(true);
    auto* modelName = Gtk::make_managed<Gtk::Label>(provider.selectedModel);
    modelName->add_css_class("ai-provider-model");
    modelName->add_css_class("ai-muted");
    modelName->set_xalign(0);
    modelName->set_wrap(true);
    texts->append(*name);
    texts->append(*modelName);
    line->append(*robot);
    line->append(*texts);
    // The mark is decided while the row is built, so a change of selection needs the full
    // refresh() too.
    if (store.selectedProviderID() == provider.id) {
      auto& check = makeSymbolImage(SystemSymbol::checkmark, 18);
      check.add_css_class("talvo-fg-accent");
      check.set_name("ai.provider.selectedMark");
      line->append(check);
    }
    line->append(makeSymbolImage(SystemSymbol::chevronRight, 14));
    button->set_child(*line);
    // Holds a copy, since the loop variable refers into the store's list, which may change before
    // the click. A change of the providers rebuilds the row and so renews the copy.
    button->signal_clicked().connect([this, provider] {
      if (auto edit = actions.editProvider) edit(provider);
    });
    // The context menu's one item chooses the provider.
    auto* popover = Gtk::make_managed<Gtk::Popover>();
    auto* items = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    // Selecting can signal a selection change, and refresh() then removes this row with its
    // popover and the clicked item. The delay in menuItem() keeps that from happening inside the
    // item's own click.
    menuItem(*this, *items, *popover, AppLanguage::localized("ai.provider.select"),
             "ai.provider.select." + provider.id.uuidString(),
             [this, id = provider.id] { model.store().selectProvider(id); });
    popover->set_child(*items);
    popover->set_parent(*button);
    popover->set_has_arrow(false);
    auto secondary = Gtk::GestureClick::create();
    secondary->set_button(GDK_BUTTON_SECONDARY);
    secondary->signal_pressed().connect([popover](int, double x, double y) {
      // The gesture sits on the button, which is also the popover's parent, so the coordinates
      // need no conversion: a press at (40.7, 12.3) points the popover at the pixel (40, 12).
      const Gdk::Rectangle at(static_cast<int>(x), static_cast<int>(y), 1, 1);
      popover->set_pointing_to(at);
      popover->popup();
    });
    button->add_controller(secondary);
    // A popover attached with set_parent() is not the button's regular child and has to be
    // detached by hand, as GTK expects a widget to have no children left when it is finalized.
    button->signal_destroy().connect([popover] { popover->unparent(); });
    rows.append(*button);
    rowButtons.emplace_back(provider.id, button);
  }
}

void TalvoAISettingsView::applyTexts() {
  addLabel.set_text(AppLanguage::localized("ai.provider.add"));
  // The context menus take their localized label when the rows are built, so new texts need new
  // rows.
  refresh();
}

TalvoAIProviderMenus::TalvoAIProviderMenus(TalvoAIStore& s, std::function<void()> add)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 18), store(s), addProvider(std::move(add)) {
  set_hexpand(true);
  set_halign(Gtk::Align::START);
  providerButton.set_name("ai.provider.menu");
  modelButton.set_name("ai.model.menu");
  for (Gtk::MenuButton* button : {&providerButton, &modelButton}) {
    button->add_css_class("ai-menu");
    // menuLabel() already draws a chevron; the button's own arrow would be a second one.
    button->set_always_show_arrow(false);
  }
  providerButton.set_child(menuLabel(providerTitle, providerValue));
  modelButton.set_child(menuLabel(modelTitle, modelValue));
  providerPopover.set_child(providerItems);
  modelPopover.set_child(modelItems);
  providerButton.set_popover(providerPopover);
  modelButton.set_popover(modelPopover);
  append(providerButton);
  append(modelButton);
  connections.add(store.signalProvidersChanged().connect([this] { refresh(); }));
  connections.add(store.signalSelectionChanged().connect([this] { refresh(); }));
  connections.add(AppLanguage::signalChanged().connect([this] { refresh(); }));
  refresh();
}

TalvoAIProviderMenus::~TalvoAIProviderMenus() = default;

void TalvoAIProviderMenus::refresh() {
  // With no provider selected, the first button shows the "add" text, the second a dash, and the
  // model menu cannot be opened.
  const auto selected = store.selectedProvider();
  providerTitle.set_text(AppLanguage::localized("ai.provider.label"));
  providerValue.set_text(selected ? selected->name : AppLanguage::localized("ai.provider.add"));
  modelTitle.set_text(AppLanguage::localized("ai.model"));
  modelValue.set_text(selected ? selected->selectedModel : std::string(noModel));
  modelButton.set_sensitive(selected.has_value());

  while (auto* child = providerItems.get_first_child()) providerItems.remove(*child);
  for (const auto& provider : store.providers())
    menuItem(*this, providerItems, providerPopover, provider.name, "ai.provider.menu." + provider.id.uuidString(),
             [this, id = provider.id] { store.selectProvider(id); });
  providerItems.append(*Gtk::make_managed<Gtk::Separator>());
  menuItem(*this, providerItems, providerPopover, AppLanguage::localized("ai.provider.add"), "ai.provider.menu.add",
           [this] {
             if (auto add = addProvider) add();
           });

  while (auto* child = modelItems.get_first_child()) modelItems.remove(*child);
  // Comes after the clearing above, so the models of an earlier selection do not stay in the menu.
  if (!selected) return;
  // Each item carries the id of the provider it was listed for, so the choice goes to that
  // provider even if the selection changes before the delayed action runs.
  for (const auto& name : selected->models)
    menuItem(*this, modelItems, modelPopover, name, "ai.model.menu." + name,
             [this, name, id = selected->id] { store.selectModel(name, id); });
}
