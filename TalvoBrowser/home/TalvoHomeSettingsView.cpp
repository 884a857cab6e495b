/*
 * Shows a sheet for choosing between the default home address and a custom one. The member
 * selected holds the choice: the toggles report to select, and refresh derives from it and the
 * field's text which part is visible, whether the error shows and whether saving is possible.
 * saveChoice repeats that last test, passes the address to the owner's callback and asks to be
 * dismissed only if the callback returns true. The sheet itself stores nothing.
 */
#include "home/TalvoHomeSettingsView.h"

#include "app/icons/SystemSymbol.h"
#include "app/style/Accessibility.h"
#include "app/style/KeyShortcuts.h"
#include "home/HomeLayout.h"
#include "home/HomePageSettings.h"
#include "home/HomeStyle.h"
#include "language/AppLanguage.h"
#include "palvik/ColorSchemeMonitor.h"
#include "palvik/Tooltip.h"

namespace {

// Opacity of the black backdrop behind the card, stronger in the dark scheme.
constexpr double lightBackdrop = 0.48;
constexpr double darkBackdrop = 0.72;
constexpr int rowPadding = 18;
constexpr int bodyPadding = 20;

palvik::Rgba backdropFor(palvik::ColorScheme scheme) {
  return {0, 0, 0, scheme == palvik::ColorScheme::dark ? darkBackdrop : lightBackdrop};
}

} // namespace

// The first choice compares keys, not raw texts, so a current address spelled differently from the
// default still selects the default segment if both give the same key.
TalvoHomeSettingsView::TalvoHomeSettingsView(const std::string& currentURL,
                                             std::function<bool(const std::string&)> saveAction,
                                             std::function<void()> dismissAction)
    : saveAddress(std::move(saveAction)), dismiss(std::move(dismissAction)),
      selected(HomePageSettings::comparisonKey(currentURL) ==
                       HomePageSettings::comparisonKey(HomePageSettings::defaultURLString)
                   ? Choice::defaultHome
                   : Choice::custom),
      panelLayer(
          card,
          [](int width, int height) {
            const HomeSize size = homeSettingsCardSize(width, height);
            return PanelSize{static_cast<int>(size.width), static_cast<int>(size.height)};
          },
          backdropFor(palvik::ColorSchemeMonitor::shared().current())) {
  // The sheet relies on the home page's CSS classes, so it asks for their style itself and does
  // not count on another view having done so.
  installHomeStyle(Gdk::Display::get_default());
  set_name("homeSettings.sheet");
  set_hexpand(true);
  set_vexpand(true);
  add_css_class("talvo-panels-fade");
  append(panelLayer);

  card.set_name("homeSettings.card");
  card.add_css_class("talvo-home-settings-card");
  card.set_overflow(Gtk::Overflow::HIDDEN);
  setAccessibleModal(card, true);

  card.header().set_margin(rowPadding);
  title.add_css_class("heading");
  title.add_css_class("talvo-home-settings-title");
  close.set_name("homeSettings.close");
  close.signal_clicked().connect([this] {
    if (dismiss) dismiss();
  });

  body.set_margin(bodyPadding);
  segments.add_css_class("linked");
  defaultToggle.set_name("homeSettings.default");
  customToggle.set_name("homeSettings.custom");
  // Grouping makes the toggles exclusive: activating one releases the other.
  customToggle.set_group(defaultToggle);
  segments.append(defaultToggle);
  segments.append(customToggle);
  body.append(segments);

  defaultAddress.set_text(HomePageSettings::defaultURLString);
  defaultAddress.add_css_class("talvo-home-settings-default");
  defaultAddress.set_selectable(true);
  defaultAddress.set_xalign(0);
  defaultAddress.set_wrap(true);
  // An address has few places to break between words, so it may break at any character.
  defaultAddress.set_wrap_mode(Pango::WrapMode::CHAR);
  body.append(defaultAddress);

  customLabel.add_css_class("talvo-home-field-label");
  customLabel.set_xalign(0);
  customBox.append(customLabel);
  field.set_name("homeSettings.customURL");
  field.add_css_class("talvo-home-settings-field");
  field.set_placeholder_text(HomePageSettings::defaultURLString);
  field.set_input_purpose(Gtk::InputPurpose::URL);
  field.set_input_hints(Gtk::InputHints::NO_SPELLCHECK | Gtk::InputHints::LOWERCASE);
  // With the default selected the field stays empty, and the default address appears only as its
  // placeholder. The text is set before the handler is connected, so it does not trigger refresh
  // here.
  if (selected == Choice::custom) field.set_text(currentURL);
  field.signal_changed().connect(sigc::track_obj([this] { refresh(); }, *this));
  field.signal_activate().connect(sigc::track_obj([this] { saveChoice(); }, *this));
  customBox.append(field);
  invalid.set_name("homeSettings.invalidURL");
  invalid.add_css_class("caption");
  invalid.add_css_class("talvo-home-error");
  invalid.set_xalign(0);
  invalid.set_wrap(true);
  customBox.append(invalid);
  body.append(customBox);

  card.append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));

  footer.set_margin(rowPadding);
  cancel.set_name("homeSettings.cancel");
  cancel.signal_clicked().connect([this] {
    if (dismiss) dismiss();
  });
  footer.append(cancel);
  auto* space = Gtk::make_managed<Gtk::Box>();
  space->set_hexpand(true);
  footer.append(*space);
  save.set_name("homeSettings.save");
  save.add_css_class("suggested-action");
  save.signal_clicked().connect([this] { saveChoice(); });
  footer.append(save);
  card.append(footer);

  (selected == Choice::custom ? customToggle : defaultToggle).set_active(true);
  // Connected after the first toggle was activated, so opening the sheet does not run select or
  // move the focus. A switch emits toggled on both buttons; the test for the active one makes only
  // the new choice call select.
  defaultToggle.signal_toggled().connect([this] {
    if (defaultToggle.get_active()) select(Choice::defaultHome);
  });
  customToggle.signal_toggled().connect([this] {
    if (customToggle.get_active()) select(Choice::custom);
  });

  dismissOnEscape(*this, [this] {
    if (dismiss) dismiss();
  });
  // Return saves wherever the keys are, as long as saving is possible.
  auto keys = Gtk::ShortcutController::create();
  // Global scope lets the shortcut work while the focus is outside this sheet's own widgets,
  // elsewhere in the window.
  keys->set_scope(Gtk::ShortcutScope::GLOBAL);
  for (guint key : {GDK_KEY_Return, GDK_KEY_KP_Enter}) {
    keys->add_shortcut(Gtk::Shortcut::create(
        Gtk::KeyvalTrigger::create(key), Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
          saveChoice();
          // Return counts as handled even when saveChoice turned the entry down, so the key goes
          // no further.
          return true;
        })));
  }
  add_controller(keys);

  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  schemeConnection = palvik::ColorSchemeMonitor::shared().signalChanged().connect(
      [this](palvik::ColorScheme scheme) { panelLayer.setBackdrop(backdropFor(scheme)); });
  applyTexts();
  // Select has not run yet, so this call sets the first visibility and the save button's state.
  refresh();
}

TalvoHomeSettingsView::~TalvoHomeSettingsView() = default;

// Sets the translated texts only. The default address and the field's placeholder are the same in
// every language and are set once in the constructor.
void TalvoHomeSettingsView::applyTexts() {
  title.set_text(AppLanguage::localized("homeSettings.title"));
  const std::string closeText = AppLanguage::localized("common.close");
  palvik::setTooltip(close, closeText);
  setAccessibleLabel(close, closeText);
  defaultToggle.set_label(AppLanguage::localized("homeSettings.default"));
  customToggle.set_label(AppLanguage::localized("homeSettings.custom"));
  setAccessibleLabel(segments, AppLanguage::localized("homeSettings.title"));
  customLabel.set_text(AppLanguage::localized("homeSettings.custom"));
  setAccessibleLabel(field, AppLanguage::localized("homeSettings.custom"));
  invalid.set_text(AppLanguage::localized("homeSettings.invalidURL"));
  cancel.set_label(AppLanguage::localized("common.cancel"));
  save.set_label(AppLanguage::localized("common.save"));
}

void TalvoHomeSettingsView::select(Choice choice) {
  const bool changed = choice != selected;
  // Set before the toggle is touched, because set_active emits toggled and enters select again.
  // The nested call then finds no change, refreshes and returns, which ends the recursion; the
  // focus work below runs once, in the outer call.
  selected = choice;
  if (!(choice == Choice::custom ? customToggle : defaultToggle).get_active())
    (choice == Choice::custom ? customToggle : defaultToggle).set_active(true);
  // Must come before the focus moves: the custom box has to be visible for its field to take the
  // caret.
  refresh();
  // Choosing the current segment again leaves the focus where it is.
  if (!changed) return;
  // The own-address segment puts the caret in the field; the default takes it away.
  if (choice == Choice::custom) {
    field.grab_focus();
  } else if (auto* root = get_root()) {
    GtkWidget* focus = gtk_root_get_focus(root->gobj());
    // In GTK 4 the focus of an entry usually sits on a text widget inside it, so descendants of
    // the field count as well. Focus on another widget is left alone.
    if (focus && (focus == GTK_WIDGET(field.gobj()) || gtk_widget_is_ancestor(focus, GTK_WIDGET(field.gobj()))))
      gtk_root_set_focus(root->gobj(), nullptr);
  }
}

bool TalvoHomeSettingsView::isEntryInvalid() const {
  const std::string text = field.get_text();
  // An empty field is not reported as an error, so switching to the custom segment does not greet
  // the user with a warning.
  return selected == Choice::custom && !text.empty() && !HomePageSettings::normalizedURLString(text);
}

bool TalvoHomeSettingsView::canSave() const {
  // The default can be saved whatever text is left in the hidden field.
  return selected == Choice::defaultHome || HomePageSettings::normalizedURLString(field.get_text().raw()).has_value();
}

// Reads only the choice and the field's text, so it can be called again at any time, as select and
// its nested call do.
void TalvoHomeSettingsView::refresh() {
  defaultAddress.set_visible(selected == Choice::defaultHome);
  customBox.set_visible(selected == Choice::custom);
  invalid.set_visible(isEntryInvalid());
  save.set_sensitive(canSave());
}

void TalvoHomeSettingsView::saveChoice() {
  // The field's activation and the global Return shortcut come here without passing the save
  // button, so the test is repeated.
  if (!canSave()) return;
  const std::string address = selected == Choice::defaultHome
                                  ? std::string(HomePageSettings::defaultURLString)
                                  : HomePageSettings::normalizedURLString(field.get_text().raw()).value_or("");
  // Evaluated from left to right: without a callback, or when it returns false, dismiss is not
  // called and the sheet stays open with its text.
  if (saveAddress && saveAddress(address) && dismiss) dismiss();
}
