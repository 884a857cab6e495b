/*
 * Builds one tile as a button, with the icon and a width-limited title block stacked in a box, and
 * wires the ways to use it. Click and action both end in openShortcut, while secondary click, keys
 * and action end in requestActions; these two call the functions the owner passed in. Texts that
 * depend on the language are set apart from the layout, once at construction and again at each
 * language change.
 */
#include "home/HomeShortcutButton.h"

#include "app/style/Accessibility.h"
#include "browser-model/UnicodeText.h"
#include "home/HomeLayoutWidgets.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"

// The argument is moved into the member first, so everything below reads `inputs` and not `in`.
HomeShortcutButton::HomeShortcutButton(Inputs in) : inputs(std::move(in)) {
  set_name("home.shortcutTile");
  add_css_class("talvo-home-tile");
  set_hexpand(true);
  set_valign(Gtk::Align::START);

  const bool a = inputs.accessibility;
  auto& content = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, static_cast<int>(ShortcutTileLayout::spacing));
  auto& titleBlock = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
  title = Gtk::make_managed<Gtk::Label>();
  iconWidget = Gtk::make_managed<HomeShortcutIcon>(
      HomeShortcutIcon::Values{inputs.item.shortcut.input, inputs.item.shortcut.monogram(),
                               ShortcutTileLayout::outerSize(inputs.sizes.outerSize, a),
                               ShortcutTileLayout::imageSize(inputs.sizes.imageSize, a)},
      inputs.iconServices);
  iconWidget->set_halign(Gtk::Align::CENTER);
  content.append(*iconWidget);

  // The title is the shortcut's own text, never a key.
  title->set_text(inputs.item.shortcut.title);
  title->add_css_class("talvo-home-tile-title");
  title->set_justify(Gtk::Justification::CENTER);
  title->set_ellipsize(Pango::EllipsizeMode::END);
  // A sponsored title keeps to one line because the sponsored label takes the line below it. Other
  // titles may wrap to two lines, inside a word if need be, before the ellipsis.
  if (inputs.item.isSponsored) {
    title->add_css_class("talvo-home-tile-sponsored-title");
    title->set_single_line_mode(true);
  } else {
    title->set_wrap(true);
    title->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    title->set_lines(2);
  }
  titleBlock.append(*title);
  if (inputs.item.isSponsored) {
    sponsoredLine = Gtk::make_managed<Gtk::Label>();
    sponsoredLine->add_css_class("talvo-home-tile-sponsored");
    sponsoredLine->set_ellipsize(Pango::EllipsizeMode::END);
    titleBlock.append(*sponsoredLine);
  }
  titleBlock.set_valign(Gtk::Align::START);
  // The minimum height keeps room for the label even under a short title; -1 leaves the width to
  // the layout.
  titleBlock.set_size_request(-1, static_cast<int>(ShortcutTileLayout::labelMinimumHeight));
  content.append(homeMaxWidth(titleBlock, ShortcutTileLayout::maximumLabelWidth(inputs.sizes.labelWidth, a)));
  set_child(content);

  set_sensitive(!ostrel::text::trimmingWhiteSpace(inputs.item.shortcut.input).empty());
  signal_clicked().connect([this] { openShortcut(); });

  auto secondary = Gtk::GestureClick::create();
  secondary->set_button(GDK_BUTTON_SECONDARY);
  secondary->signal_pressed().connect([this, secondary](int, double, double) {
    // Claiming the sequence keeps other gestures from also acting on this press.
    secondary->set_state(Gtk::EventSequenceState::CLAIMED);
    requestActions();
  });
  add_controller(secondary);

  auto keys = Gtk::EventControllerKey::create();
  keys->signal_key_pressed().connect(
      [this](guint key, guint, Gdk::ModifierType state) {
        const bool shift = (state & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK;
        if (key == GDK_KEY_Menu || (key == GDK_KEY_F10 && shift)) {
          requestActions();
          return true;
        }
        // Other keys are passed on, so Enter and Space still activate the button.
        return false;
      },
      false);
  add_controller(keys);

  // The group's prefix makes these "tile.open" and "tile.actions", which run the same methods as
  // the pointer and the keys.
  auto group = Gio::SimpleActionGroup::create();
  group->add_action("open", [this] { openShortcut(); });
  group->add_action("actions", [this] { requestActions(); });
  insert_action_group("tile", group);

  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  // The signal reports only later changes, so the first texts are set here.
  applyTexts();
}

HomeShortcutButton::~HomeShortcutButton() = default;

void HomeShortcutButton::openShortcut() {
  const auto& input = inputs.item.shortcut.input;
  // The method is public and also runs from the "open" action, so it checks for a blank address
  // itself and does not rely on the button being disabled. The address is passed on untrimmed.
  if (ostrel::text::trimmingWhiteSpace(input).empty()) return;
  if (inputs.open) inputs.open(input);
}

void HomeShortcutButton::requestActions() {
  if (inputs.showActions) inputs.showActions(inputs.item, frame());
}

HomeRect HomeShortcutButton::frame() const {
  // Without a coordinate space, or when GTK cannot relate the two widgets, the result is a zero
  // rectangle, and requestActions still passes it on.
  if (!inputs.coordinateSpace) return {};
  graphene_rect_t bounds;
  if (!gtk_widget_compute_bounds(GTK_WIDGET(const_cast<GtkButton*>(gobj())), inputs.coordinateSpace->gobj(), &bounds)) return {};
  return {bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height};
}

std::string HomeShortcutButton::accessibleLabel() const {
  if (!inputs.item.isSponsored) return inputs.item.shortcut.title;
  return inputs.item.shortcut.title + AppLanguage::localized("home.sponsoredSeparator") +
         AppLanguage::localized("home.sponsored");
}

void HomeShortcutButton::applyTexts() {
  // The pointer is null unless the tile is sponsored.
  if (sponsoredLine) sponsoredLine->set_text(AppLanguage::localized("home.sponsored"));
  // The same label serves assistive technology and the tooltip, so the two cannot drift apart.
  const std::string label = accessibleLabel();
  setAccessibleLabel(*this, label);
  setAccessibleDescription(*this, AppLanguage::localized("shortcut.openHint"));
  palvik::setTooltip(*this, label + "\n" + AppLanguage::localized("shortcut.openHint"));
}
