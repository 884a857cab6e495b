/*
 * Builds the sheet's widgets once and from then on pushes values into them. Values come down
 * through update() and apply(); edits go up through setText(), which stores the text, tells the
 * presenter and then feeds the field and the suggestion model. The model's changed signal in turn
 * shows or hides the list and the clear button. The presenter's closures are looked up in inputs
 * at each call, so one replaced by update() takes effect without reconnecting anything.
 */
#include "chrome/suggestions/TalvoAddressInputView.h"

#include "app/icons/TalvoIcon.h"
#include "language/AppLanguage.h"

// inputs is declared first, so textField can read focusRequest from it after given has been moved
// from. The member order also builds suggestions before the list that is given it, and destroys it
// after that list.
TalvoAddressInputView::TalvoAddressInputView(Inputs given, AddressSuggestionModel::Services services,
                                             AddressSuggestionFavicon::Services favicons)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), inputs(std::move(given)), suggestions(std::move(services)),
      textField(inputs.focusRequest) {
  installAddressInputStyle(get_display());
  set_name("addressInput.sheet");
  set_overflow(Gtk::Overflow::HIDDEN);
  listView = std::make_unique<AddressSuggestionList>(suggestions,
                                                     AddressSuggestionList::Options{.isWideLayout = inputs.isWideLayout,
                                                                                    .isPrivate = inputs.isPrivate,
                                                                                    .layout = {},
                                                                                    .favicons = std::move(favicons)});
  listView->submit = [this](const std::string& text) {
    if (inputs.submit) inputs.submit(text);
  };
  listView->leaveTop = [this] { textField.grab_focus(); };
  area.set_child(*listView);
  area.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  area.set_vexpand(true);
  area.add_css_class("talvo-address-input-sheet");
  append(area);

  engine.set_name("addressInput.searchEngine");
  engine.set_has_frame(false);
  engine.set_size_request(engineButtonSize, engineButtonSize);
  logo = std::make_unique<TalvoSearchEngineLogo>(inputs.searchEngine);
  logo->set_size_request(engineLogoSize, engineLogoSize);
  logo->set_halign(Gtk::Align::CENTER);
  logo->set_valign(Gtk::Align::CENTER);
  engine.set_child(*logo);
  engine.signal_clicked().connect([this] {
    if (inputs.showSearchSettings) inputs.showSearchSettings();
  });
  textField.textChanged = [this](const std::string& text) { setText(text); };
  // Return submits the text exactly as typed, spaces included.
  textField.submit = [this] {
    if (inputs.submit) inputs.submit(inputs.text);
  };
  auto keys = Gtk::EventControllerKey::create();
  // A true result stops the key here; when focusFirstRow() returns false, Down goes on to its
  // usual handling.
  keys->signal_key_pressed().connect(
      sigc::track_obj(
          [this](guint key, guint, Gdk::ModifierType) { return key == GDK_KEY_Down && listView->focusFirstRow(); },
          *this),
      false);
  textField.add_controller(keys);
  clear.set_name("addressInput.clear");
  clear.set_has_frame(false);
  clear.set_size_request(clearButtonWidth, engineButtonSize);
  // A click must not take the keyboard focus out of the field, so typing can go on right after
  // clearing.
  clear.set_focus_on_click(false);
  auto* cross = Gtk::make_managed<TalvoIcon>(TalvoIconAsset::close, clearIconSize);
  cross->add_css_class("talvo-address-input-clear");
  clear.set_child(*cross);
  clear.signal_clicked().connect([this] { setText(""); });
  capsule.add_css_class("talvo-address-input-capsule");
  capsule.set_size_request(-1, capsuleHeight);
  capsule.set_hexpand(true);
  capsule.set_margin_start(6);
  capsule.set_margin_end(6);
  capsule.set_overflow(Gtk::Overflow::HIDDEN);
  capsule.append(engine);
  capsule.append(textField);
  capsule.append(clear);

  cancelControl.set_name("addressInput.cancel");
  cancelControl.set_has_frame(false);
  cancelControl.add_css_class("talvo-address-input-cancel");
  cancelControl.set_size_request(cancelWidth, capsuleHeight);
  cancelLabel.set_ellipsize(Pango::EllipsizeMode::END);
  cancelControl.set_child(cancelLabel);
  cancelControl.signal_clicked().connect([this] {
    if (inputs.cancel) inputs.cancel();
  });
  bar.append(capsule);
  bar.append(cancelControl);
  bar.set_margin_start(24);
  bar.set_margin_end(10);
  // 9 above and 9 below the 58 high capsule add up to 76, which is barHeight; change one and the
  // others have to follow.
  bar.set_margin_top(9);
  bar.set_margin_bottom(9);
  bar.set_valign(Gtk::Align::CENTER);
  auto* barBackground = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
  barBackground->add_css_class("talvo-address-input-sheet");
  barBackground->set_size_request(-1, barHeight);
  barBackground->append(bar);
  bar.set_hexpand(true);
  append(*barBackground);

  modelChanged = suggestions.changed.connect([this] {
    area.set_visible(suggestions.hasQuery());
    clear.set_visible(suggestions.hasQuery());
  });
  languageChanged = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  suggestions.setActive(true);
  applyTexts();
  suggestions.setBookmarks(inputs.bookmarks);
  suggestions.setHistory(inputs.history);
  apply();
}

// The connections end before setActive(false), so a change it may signal can no longer reach the
// handlers while the sheet is going away.
TalvoAddressInputView::~TalvoAddressInputView() {
  languageChanged.reset();
  modelChanged.reset();
  suggestions.setActive(false);
}

void TalvoAddressInputView::applyTexts() {
  cancelLabel.set_text(AppLanguage::localized("common.cancel"));
  const auto clearLabel = AppLanguage::localized("toolbar.clearAddress");
  gtk_accessible_update_property(GTK_ACCESSIBLE(clear.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, clearLabel.c_str(), -1);
  textField.applyTexts();
}

void TalvoAddressInputView::update(Inputs next) {
  // The lists are folded again only when they changed, not on every rebuild.
  if (next.bookmarks != inputs.bookmarks) suggestions.setBookmarks(next.bookmarks);
  if (next.history != inputs.history) suggestions.setHistory(next.history);
  // Moved only after the comparisons above, which need the old lists; apply() then reads the new
  // values from inputs.
  inputs = std::move(next);
  apply();
}

void TalvoAddressInputView::setText(const std::string& text) {
  inputs.text = text;
  if (inputs.textChanged) inputs.textChanged(text);
  // Does nothing for typed text, which the field already holds. It matters for the clear button,
  // where the field still shows the old text.
  textField.setBoundText(text);
  suggestions.setText(text);
}

// Runs at construction and on each update(), so repeated values must be harmless: with
// focusRequest still 3 the field keeps its caret, while 4 makes it take the focus and select
// everything. At construction the field already knows the number, and its first focus comes from
// being shown.
void TalvoAddressInputView::apply() {
  textField.setBoundText(inputs.text);
  textField.setFocusRequest(inputs.focusRequest);
  textField.applyTexts();
  listView->setWideLayout(inputs.isWideLayout);
  listView->setPrivate(inputs.isPrivate);
  suggestions.setSearchEngine(inputs.searchEngine);
  suggestions.setText(inputs.text);
  if (!(logo->engine() == inputs.searchEngine)) logo->setEngine(inputs.searchEngine);
  gtk_accessible_update_property(GTK_ACCESSIBLE(engine.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 inputs.searchEngine.name.c_str(), -1);
  // Settles the first state too: a sheet opened with an empty text shows neither list nor clear
  // button, whether or not the model has signalled a change.
  area.set_visible(suggestions.hasQuery());
  clear.set_visible(suggestions.hasQuery());
}
