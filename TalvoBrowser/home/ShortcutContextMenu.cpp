/*
 * Covers the home page with an undimmed layer and places a small action panel by the chosen tile.
 * The constructor builds one button per allowed action plus a cancel row, and each allocation
 * works out the panel's frame, which the backdrop's click test then reads. Choices and dismissals
 * only call the owner's callbacks; the menu does not close itself.
 */
#include "home/ShortcutContextMenu.h"

#include "app/compat/TextSize.h"
#include "app/style/Accessibility.h"
#include "app/style/KeyShortcuts.h"
#include "language/AppLanguage.h"

// The initialisers run in the order the members are declared: actions reads shown.item, so shown
// must stay declared before it. The row height uses the text scale at construction and is not
// worked out again later.
ShortcutContextMenu::ShortcutContextMenu(ShortcutContextPresentation presentation, bool a,
                                         std::function<void(ShortcutContextAction)> performAction,
                                         std::function<void()> dismissAction)
    : Glib::ObjectBase("ShortcutContextMenu"), shown(std::move(presentation)), accessibility(a),
      perform(std::move(performAction)), dismiss(std::move(dismissAction)),
      actions(shortcutContextActions(shown.item)),
      rowHeight(ShortcutContextMenuLayout::rowHeight(ShortcutContextMenuLayout::itemFontSize * currentTextScale())) {
  set_name("home.shortcutContextMenu");
  set_hexpand(true);
  set_vexpand(true);

  panelBox.set_name("home.shortcutActionPanel");
  panelBox.add_css_class("talvo-home-action-panel");
  panelBox.set_spacing(static_cast<int>(ShortcutContextMenuLayout::rowSpacing));
  setAccessibleModal(panelBox, true);
  for (auto action : actions) {
    auto* row = Gtk::make_managed<Gtk::Button>();
    row->set_name(rowIdentifier(action));
    row->add_css_class("talvo-home-action-row");
    row->set_size_request(-1, static_cast<int>(rowHeight));
    row->signal_clicked().connect([this, action] {
      if (perform) perform(action);
    });
    panelBox.append(*row);
    // rows keeps the order of actions, because applyTexts pairs the two by index.
    rows.push_back(row);
  }
  cancelRow = Gtk::make_managed<Gtk::Button>();
  cancelRow->set_name("home.shortcutAction.cancel");
  cancelRow->add_css_class("talvo-home-action-cancel");
  cancelRow->set_size_request(-1, static_cast<int>(rowHeight));
  cancelRow->signal_clicked().connect([this] {
    if (dismiss) dismiss();
  });
  panelBox.append(*cancelRow);
  // The panel is attached directly to a plain widget, so this class must allocate it itself and
  // unparent it in the destructor.
  panelBox.set_parent(*this);

  // The backdrop takes every click that misses the panel; nothing is dimmed.
  auto backdrop = Gtk::GestureClick::create();
  backdrop->signal_released().connect([this](int presses, double x, double y) {
    // The frame is in the menu's own coordinates, like x and y. The left and top edges count as
    // the panel, the right and bottom ones do not. Asking for one press keeps the second release
    // of a double click from dismissing again.
    const auto& f = lastPanelFrame;
    const bool onPanel = x >= f.x && x < f.maxX() && y >= f.y && y < f.y + f.height;
    if (presses == 1 && !onPanel && dismiss) dismiss();
  });
  add_controller(backdrop);
  dismissOnEscape(*this, [this] {
    if (dismiss) dismiss();
  });

  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  applyTexts();
}

ShortcutContextMenu::~ShortcutContextMenu() {
  // Cut first, so that no language change reaches the rows while the panel is being taken down.
  languageConnection.reset();
  panelBox.unparent();
}

void ShortcutContextMenu::applyTexts() {
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i]->set_label(AppLanguage::localized(titleKey(actions[i])));
  cancelRow->set_label(AppLanguage::localized("common.cancel"));
}

void ShortcutContextMenu::focusFirstRow() {
  if (!rows.empty()) rows.front()->grab_focus();
  else cancelRow->grab_focus();
}

Gtk::SizeRequestMode ShortcutContextMenu::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

void ShortcutContextMenu::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimumBaseline,
                                        int& naturalBaseline) const {
  // It covers whatever it is given; the panel may reach past a small area.
  minimum = natural = 0;
  // -1 tells GTK that the widget has no baseline.
  minimumBaseline = naturalBaseline = -1;
}

void ShortcutContextMenu::size_allocate_vfunc(int width, int height, int) {
  const double panelWidth = ShortcutContextMenuLayout::panelWidth(accessibility);
  const double panelHeight = ShortcutContextMenuLayout::panelHeight(actions.size(), rowHeight);
  // placement returns the panel's centre, worked out from the calculated height.
  const HomePoint centre = ShortcutContextMenuLayout::placement(
      shown.anchorFrame, {static_cast<double>(width), static_cast<double>(height)}, panelWidth / 2, panelHeight);
  int minimum = 0, natural = 0, b1 = -1, b2 = -1;
  panelBox.measure(Gtk::Orientation::VERTICAL, static_cast<int>(panelWidth), minimum, natural, b1, b2);
  // Contents taller than calculated extend the panel downwards only, as the top edge still comes
  // from panelHeight. With a centre at y 300, a calculated height of 200 and a minimum of 230, the
  // panel runs from 200 to 430.
  const double measuredHeight = std::max(panelHeight, static_cast<double>(minimum));
  lastPanelFrame = {centre.x - panelWidth / 2, centre.y - panelHeight / 2, panelWidth, measuredHeight};
  int minimumWidth = 0;
  // GTK expects a child to get at least its minimum width, so a wide label can make the allocation
  // wider than panelWidth.
  panelBox.measure(Gtk::Orientation::HORIZONTAL, -1, minimumWidth, natural, b1, b2);
  panelBox.size_allocate(Gtk::Allocation(static_cast<int>(lastPanelFrame.x), static_cast<int>(lastPanelFrame.y),
                                         std::max(static_cast<int>(panelWidth), minimumWidth),
                                         static_cast<int>(measuredHeight)),
                         -1);
}
