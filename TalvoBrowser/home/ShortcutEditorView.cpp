/*
 * Builds the form for adding or editing a home shortcut as a card on a dimmed layer. A change in
 * either entry recomputes whether the confirm button is sensitive; the button and Return both lead
 * to submit, which tests the texts again before it calls save. Closing is left to the owner, since
 * save and cancel are plain callbacks. Language and colour scheme changes update the open form in
 * place and leave the typed texts alone.
 */
#include "home/ShortcutEditorView.h"

#include <sigc++/adaptors/track_obj.h>

#include "app/style/Accessibility.h"
#include "app/style/KeyShortcuts.h"
#include "browser-model/UnicodeText.h"
#include "home/HomeLayout.h"
#include "home/ShortcutEditorRules.h"
#include "language/AppLanguage.h"
#include "palvik/ColorSchemeMonitor.h"

namespace {

// Opacity of the black backdrop; the dark scheme needs more of it to set the card apart.
constexpr double lightBackdrop = 0.28;
constexpr double darkBackdrop = 0.52;
constexpr int sectionPadding = 20;

palvik::Rgba backdropFor(palvik::ColorScheme scheme) {
  return {0, 0, 0, scheme == palvik::ColorScheme::dark ? darkBackdrop : lightBackdrop};
}

// The label and entry stay owned by the caller. Only the group box is managed, so the returned
// reference must be appended to a parent, which then owns it.
Gtk::Box& fieldGroup(Gtk::Label& label, Gtk::Entry& entry) {
  auto* group = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
  label.set_xalign(0);
  label.add_css_class("talvo-home-field-label");
  group->append(label);
  group->append(entry);
  return *group;
}

} // namespace

// The panel layer is given a reference to cardBox, so cardBox must stay declared before panelLayer
// in the class.
ShortcutEditorView::ShortcutEditorView(std::optional<HomeShortcut> edited, std::function<void()> cancelAction,
                                       std::function<void(const std::string&, const std::string&)> saveAction)
    : shortcut(std::move(edited)), cancel(std::move(cancelAction)), save(std::move(saveAction)),
      panelLayer(
          cardBox,
          [](int width, int height) {
            const HomeSize size = shortcutEditorCardSize(width, height);
            return PanelSize{static_cast<int>(size.width), static_cast<int>(size.height)};
          },
          backdropFor(palvik::ColorSchemeMonitor::shared().current())) {
  set_name("home.shortcutEditor");
  set_hexpand(true);
  set_vexpand(true);
  add_css_class("talvo-panels-fade");
  append(panelLayer);

  cardBox.add_css_class("talvo-home-editor-card");
  // Clips the children to the card's rounded corners.
  cardBox.set_overflow(Gtk::Overflow::HIDDEN);
  setAccessibleModal(cardBox, true);
  heading.add_css_class("talvo-home-editor-heading");
  heading.add_css_class("heading");
  heading.set_xalign(0);
  heading.set_margin(sectionPadding);
  cardBox.append(heading);
  cardBox.append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));

  name.set_name("home.shortcutEditor.name");
  name.set_input_hints(Gtk::InputHints::UPPERCASE_WORDS);
  address.set_name("home.shortcutEditor.address");
  address.set_input_purpose(Gtk::InputPurpose::URL);
  address.set_input_hints(Gtk::InputHints::NO_SPELLCHECK | Gtk::InputHints::LOWERCASE);
  fields.set_margin(sectionPadding);
  fields.append(fieldGroup(nameLabel, name));
  fields.append(fieldGroup(addressLabel, address));
  error.set_name("home.shortcutEditor.error");
  error.add_css_class("talvo-home-error");
  error.add_css_class("caption");
  error.set_xalign(0);
  error.set_wrap(true);
  error.set_visible(false);
  fields.append(error);
  // No sideways scrolling: the fields must fit the width, which is why the error text wraps. The
  // heading and the buttons sit outside the scroller and stay in view on a low window.
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller.set_overlay_scrolling(false);
  scroller.set_vexpand(true);
  scroller.set_child(fields);
  cardBox.append(scroller);
  cardBox.append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));

  buttonRow.set_margin(sectionPadding);
  cancelButton_.set_name("home.shortcutEditor.cancel");
  cancelButton_.signal_clicked().connect([this] {
    if (cancel) cancel();
  });
  buttonRow.append(cancelButton_);
  auto* space = Gtk::make_managed<Gtk::Box>();
  // The empty box takes the spare width and pushes the confirm button to the far end.
  space->set_hexpand(true);
  buttonRow.append(*space);
  confirm.set_name("home.shortcutEditor.confirm");
  confirm.add_css_class("suggested-action");
  confirm.signal_clicked().connect([this] { submit(); });
  buttonRow.append(confirm);
  cardBox.append(buttonRow);

  if (shortcut) {
    name.set_text(shortcut->title);
    address.set_text(shortcut->input);
  }
  // Connected after the texts are set: a longer stored name stays until it is changed.
  name.signal_changed().connect(sigc::track_obj(
      [this] {
        // set_text can emit the changed signal again from inside this handler. The flag makes the
        // nested call skip the cut, so it only refreshes the button. Pasting 33 characters leaves
        // the first 32, with the caret moved to the end.
        if (!limitingName) {
          const std::string text = name.get_text();
          const std::string limited = ShortcutEditorRules::limitedName(text);
          if (limited != text) {
            limitingName = true;
            name.set_text(limited);
            name.set_position(-1);
            limitingName = false;
          }
        }
        refreshConfirm();
      },
      *this));
  address.signal_changed().connect(sigc::track_obj([this] { refreshConfirm(); }, *this));
  // Return reaches submit only through the confirm button's rule.
  name.signal_activate().connect(sigc::track_obj([this] { submit(); }, *this));
  address.signal_activate().connect(sigc::track_obj([this] { submit(); }, *this));

  // A single click on the dimmed area cancels; the card keeps its clicks.
  auto backdropClick = Gtk::GestureClick::create();
  // In the capture phase the layer sees the press before the card's widgets do, so the handler
  // must test the position itself and leave presses on the card alone.
  backdropClick->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  backdropClick->signal_pressed().connect([this](int presses, double x, double y) {
    if (presses != 1 || panelLayer.isOnPanel(x, y)) return;
    // Cancel waits for the idle loop, so an owner that destroys the form in its callback does not
    // do so in the middle of the press. track_obj drops the call if the form is gone by then.
    Glib::signal_idle().connect_once(sigc::track_obj(
        [this] {
          if (cancel) cancel();
        },
        *this));
  });
  panelLayer.add_controller(backdropClick);
  dismissOnEscape(*this, [this] {
    if (cancel) cancel();
  });

  // While the constructor runs the form is not yet in a window, so the name entry could not take
  // the focus; it is asked to 80 ms later.
  initialFocus = runtime::runAfter(initialFocusDelay, [this] { name.grab_focus(); });
  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  schemeConnection =
      palvik::ColorSchemeMonitor::shared().signalChanged().connect([this](palvik::ColorScheme) { applyScheme(); });
  applyTexts();
  // The stored texts were set before the handlers were connected, so the button's first state has
  // to be worked out here. An empty new form starts with it insensitive.
  refreshConfirm();
}

ShortcutEditorView::~ShortcutEditorView() = default;

void ShortcutEditorView::applyTexts() {
  // Having a shortcut means editing, which selects the heading and the confirm label.
  heading.set_text(AppLanguage::localized(shortcut ? "home.editShortcut" : "home.addShortcut"));
  confirm.set_label(AppLanguage::localized(shortcut ? "common.save" : "home.add"));
  cancelButton_.set_label(AppLanguage::localized("common.cancel"));
  nameLabel.set_text(AppLanguage::localized("shortcut.name"));
  addressLabel.set_text(AppLanguage::localized("shortcut.address"));
  setAccessibleLabel(name, AppLanguage::localized("shortcut.name"));
  setAccessibleLabel(address, AppLanguage::localized("shortcut.address"));
  // Set even while the label is hidden, so submit only has to make it visible.
  error.set_text(AppLanguage::localized("shortcut.invalidAddress"));
}

void ShortcutEditorView::applyScheme() {
  panelLayer.setBackdrop(backdropFor(palvik::ColorSchemeMonitor::shared().current()));
}

bool ShortcutEditorView::canSubmit() const {
  // The temporary strings live until the call returns, which keeps the string views passed here
  // valid.
  return ShortcutEditorRules::canSubmit(name.get_text().raw(), address.get_text().raw());
}

void ShortcutEditorView::refreshConfirm() { confirm.set_sensitive(canSubmit()); }

void ShortcutEditorView::submit() {
  // Return in an entry arrives here without passing the confirm button, so its sensitivity alone
  // would not stop an empty submit.
  if (!canSubmit()) return;
  const auto accepted = ShortcutEditorRules::acceptedAddress(address.get_text().raw());
  if (!accepted) {
    // The error stays until the editor closes; both texts stay as typed.
    error.set_visible(true);
    return;
  }
  // The address was already trimmed by acceptedAddress. The 32-character cut happens only in the
  // change handler, so a longer stored name that was not touched is saved at full length.
  if (save) save(std::string(ostrel::text::trimmingWhiteSpace(name.get_text().raw())), *accepted);
}
