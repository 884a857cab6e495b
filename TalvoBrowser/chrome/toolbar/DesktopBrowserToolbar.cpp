/*
 * Builds the desktop toolbar once, then redraws it from two sources: the values last given to
 * update() and the state of the observed page. redraw() combines them into current, which decides
 * what is enabled and shown and what the reload button does. It runs after an update, a page
 * change or a language change, so it must be repeatable at any moment. Most clicks run named
 * actions and change nothing here themselves; their effect shows once new values or a page change
 * arrive. Typed text is the exception, as it is kept in values at once.
 */
#include "chrome/toolbar/DesktopBrowserToolbar.h"

#include "chrome/page/DesktopPageObservation.h"
#include "chrome/toolbar/DesktopToolbarStyle.h"
#include "language/AppLanguage.h"
#include "language/ByteCountText.h"
#include "language/CountMessage.h"
#include "nembra/WebPageModel.h"
#include "palvik/AccessibleIconButtonStyle.h"
#include "palvik/ColorSchemeMonitor.h"
#include "palvik/TalvoPalette.h"
#include "palvik/Tooltip.h"

#include <sigc++/adaptors/track_obj.h>

namespace {

void setAccessible(Gtk::Widget& widget, GtkAccessibleProperty property, const std::string& text) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), property, text.c_str(), -1);
}

// An icon button shows no words, so the tooltip's text also serves as its accessible label.
void labelAndTooltip(Gtk::Widget& widget, std::string_view key) {
  const auto text = AppLanguage::localized(key);
  palvik::setTooltip(widget, text);
  setAccessible(widget, GTK_ACCESSIBLE_PROPERTY_LABEL, text);
}

} // namespace

// Without a symbol the button's content is left to the caller. fixedTexts keeps the button's
// address for later language changes, so the button must live as long as the toolbar; the callers
// pass members.
Gtk::Button& DesktopBrowserToolbar::styled(Gtk::Button& button, std::optional<SystemSymbol> symbol,
                                            std::string_view key) {
  if (symbol) showSymbol(button, *symbol);
  button.set_has_frame(false);
  button.set_size_request(28, 32);
  AccessibleIconButtonStyle(TalvoPalette::text).apply(button);
  // Reload and Stop share a place: redraw() gives it its text.
  if (&button != &reloadButton) fixedTexts.emplace_back(&button, key);
  return button;
}

Gtk::Button& DesktopBrowserToolbar::commandButton(Gtk::Button& button, std::optional<SystemSymbol> symbol,
                                                  std::string_view key, const std::string& action) {
  button.set_action_name(action);
  return styled(button, symbol, key);
}

// Runs the action from a click handler instead of binding the button to it. A bound button would
// take its sensitivity from the action, whereas redraw() sets that of back, forward, site controls
// and speed from current.
Gtk::Button& DesktopBrowserToolbar::stateButton(Gtk::Button& button, std::optional<SystemSymbol> symbol,
                                                std::string_view key, const std::string& action) {
  button.signal_clicked().connect([this, action] { run(action); });
  return styled(button, symbol, key);
}

// GTK looks the action up from this widget towards its window, so window actions are found only
// while the toolbar sits inside that window.
void DesktopBrowserToolbar::run(const std::string& action) { activate_action(action); }

// Replaces the shown address with the primary selection in three steps: read the text, switch to
// editing, paste. Nothing happens while the toolbar is disabled or the desktop setting turns
// primary paste off.
void DesktopBrowserToolbar::pasteSelectionAsAddress(const std::string& focusAction) {
  if (!values.isEnabled || !Gtk::Settings::get_default()->property_gtk_enable_primary_paste()) return;
  // Read before the field takes the keys: it selects the shown address then,
  // and a selection made in the field becomes the one pasted.
  auto selection = get_primary_clipboard();
  // The read ends on a later turn of the main loop; track_obj drops the callback if the toolbar is
  // destroyed before that.
  selection->read_text_async(sigc::track_obj(
      [this, selection, focusAction](const Glib::RefPtr<Gio::AsyncResult>& result) {
        std::string text;
        try {
          text = selection->read_text_finish(result);
        } catch (const Glib::Error&) {
          // A selection that can't be read as text leaves the address as it was, without entering
          // editing.
          return;
        }
        if (text.empty()) return;
        run(focusAction);
        // Pastes only if the action has led to an update() with isEditingAddress set before run()
        // returned; otherwise the text is dropped. pasteText() counts as an edit, so the new text
        // also reaches addressTextChanged.
        if (values.isEditingAddress) field.pasteText(text);
      },
      *this));
}

DesktopBrowserToolbar::DesktopBrowserToolbar() : Gtk::Box(Gtk::Orientation::VERTICAL, 0) {
  set_name("desktop.toolbar");
  installDesktopToolbarStyle(get_display());
  add_css_class("talvo-toolbar");
  // The actions the buttons run, by their full names.
  const auto win = [](BrowserWindowCommand command) { return browserWindowCommands.detailedName(command); };
  const auto tab = [](SelectedTabCommand command) { return selectedTabCommands.detailedName(command); };
  using C = BrowserWindowCommand;
  using T = SelectedTabCommand;
  row.set_margin_start(12);
  row.set_margin_end(12);
  row.set_margin_top(8);
  row.set_margin_bottom(8);

  backButton.set_name("desktop.back");
  row.append(stateButton(backButton, SystemSymbol::back, "toolbar.action.back", tab(T::goBack)));
  forwardButton.set_name("desktop.forward");
  row.append(stateButton(forwardButton, SystemSymbol::forward, "toolbar.action.forward", tab(T::goForward)));
  reloadButton.set_name("desktop.reload");
  // The choice is made at click time from the state last drawn, so a click does what the icon
  // shows. With two behaviours on one button, neither commandButton() nor stateButton() fits.
  reloadButton.signal_clicked().connect([this, reload = tab(T::reload)] {
    // Stop goes to the page itself, not through the window.
    if (current.showsStop) stopDesktopPage(page);
    else run(reload);
  });
  row.append(styled(reloadButton, SystemSymbol::reload, "toolbar.action.refresh"));

  // The address capsule.
  capsule.set_hexpand(true);
  capsule.set_size_request(-1, 32);
  capsule.set_margin_start(0);
  capsule.add_css_class("talvo-address-capsule");
  capsule.set_name("desktop.addressCapsule");
  // Shortening in the middle keeps both the start and the end of a long address readable.
  addressLabel.set_ellipsize(Pango::EllipsizeMode::MIDDLE);
  addressLabel.set_xalign(0);
  addressDisplay.set_child(addressLabel);
  addressDisplay.set_has_frame(false);
  addressDisplay.set_hexpand(true);
  addressDisplay.set_name("desktop.address");
  addressDisplay.signal_clicked().connect([this, action = win(C::focusAddress)] { run(action); });
  // The button's own clicked signal answers the primary button, so the middle one needs its own
  // gesture.
  auto middleClick = Gtk::GestureClick::create();
  middleClick->set_button(GDK_BUTTON_MIDDLE);
  middleClick->signal_pressed().connect(
      [this, action = win(C::focusAddress)](int, double, double) { pasteSelectionAsAddress(action); });
  addressDisplay.add_controller(middleClick);
  field.textChanged = [this](const std::string& text) {
    // Stored at once because a page or language change may redraw before the caller's next
    // update(). redraw() would then put the old address back into the field and undo what was just
    // typed.
    values.addressText = text;
    if (addressTextChanged) addressTextChanged(text);
  };
  field.submit = [this, action = win(C::submitAddress)] { run(action); };
  field.cancel = [this, action = win(C::cancelAddress)] { run(action); };
  notSecureLabel.set_name("desktop.notSecure");
  notSecureLabel.add_css_class("talvo-address-not-secure");
  notSecureLabel.set_margin_start(8);
  notSecureLabel.set_visible(false);
  capsule.append(notSecureLabel);
  capsule.append(addressDisplay);
  capsule.append(field);
  capsule.append(commandButton(cancelButton, SystemSymbol::close, "common.cancel", win(C::cancelAddress)));
  capsule.append(
      stateButton(siteControlsButton, SystemSymbol::siteControls, "toolbar.siteControls", win(C::showSiteControls)));
  siteControlsButton.set_name("desktop.siteControls");
  row.append(capsule);

  auto tabs = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
  showSymbol(tabsSymbol, SystemSymbol::tabs);
  tabs->append(tabsSymbol);
  tabCountLabel.add_css_class("numeric");
  tabs->append(tabCountLabel);
  tabsButton.set_child(*tabs);
  tabsButton.set_name("desktop.tabs");
  row.append(commandButton(tabsButton, std::nullopt, "toolbar.tabs", win(C::showTabs)));
  newTabButton.set_name("desktop.newTab");
  row.append(commandButton(newTabButton, SystemSymbol::plus, "toolbar.action.newTab", win(C::newTab)));
  speedLabel.add_css_class("numeric");
  speedButton.set_child(speedLabel);
  speedButton.set_name("desktop.acceleration");
  row.append(stateButton(speedButton, std::nullopt, "menu.acceleration", win(C::showTabAcceleration)));
  bookshelfButton.set_child(bookshelfIcon);
  bookshelfButton.set_name("desktop.bookshelf");
  row.append(commandButton(bookshelfButton, std::nullopt, "reader.bookshelf", win(C::showBookshelf)));
  downloadsButton.set_child(downloadsIcon);
  downloadsButton.set_name("desktop.downloads");
  row.append(commandButton(downloadsButton, std::nullopt, "collection.downloads", win(C::showDownloads)));
  configuredActions.set_name("desktop.configuredActions");
  configuredActions.set_visible(false);
  row.append(configuredActions);
  settingsButton.set_name("desktop.settings");
  row.append(commandButton(settingsButton, std::nullopt, "desktop.settings", win(C::showSettings)));
  append(row);

  errorLine.set_name("browser.inputError");
  errorLine.set_xalign(0);
  errorLine.set_margin_start(12);
  errorLine.set_margin_end(12);
  errorLine.set_margin_bottom(6);
  errorLine.add_css_class("talvo-toolbar-error");
  errorLine.add_css_class("caption");
  append(errorLine);

  append(progress);
  append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));
  // applyTexts() covers the texts that depend on the language alone; redraw() covers those that
  // also depend on state, such as the tab count, the speed and the Reload or Stop tooltip.
  languageConnection = AppLanguage::signalChanged().connect([this] {
    applyTexts();
    redraw();
  });
  schemeConnection = palvik::ColorSchemeMonitor::shared().signalChanged().connect(
      [this](palvik::ColorScheme) { applyLook(); });
  applyTexts();
  // Draws the initial values, so the toolbar is in a consistent state before the first update().
  redraw();
}

DesktopBrowserToolbar::~DesktopBrowserToolbar() = default;

void DesktopBrowserToolbar::applyTexts() {
  for (const auto& [widget, key] : fixedTexts) labelAndTooltip(*widget, key);
  settingsButton.set_label(AppLanguage::localized("desktop.settings"));
  notSecureLabel.set_text(AppLanguage::localized("toolbar.notSecure"));
  setAccessible(addressDisplay, GTK_ACCESSIBLE_PROPERTY_LABEL, AppLanguage::localized("toolbar.address"));
  setAccessible(progress, GTK_ACCESSIBLE_PROPERTY_LABEL, AppLanguage::localized("toolbar.action.refresh"));
  field.applyTexts();
}

void DesktopBrowserToolbar::applyLook() {
  const PaletteLook look =
      desktopToolbarLook(values.isPrivate, values.isNightModeEnabled, palvik::ColorSchemeMonitor::shared().current());
  // Leaves exactly one look class in place: going from day to privateBrowsing removes day and
  // night, then adds the private one. Removing a class that isn't set does no harm.
  for (const auto other : {PaletteLook::day, PaletteLook::night, PaletteLook::privateBrowsing}) {
    if (other != look) remove_css_class(desktopToolbarLookClass(other));
  }
  add_css_class(desktopToolbarLookClass(look));
}

void DesktopBrowserToolbar::update(nembra::WebPageModel* newPage, const DesktopBrowserToolbarValues& newValues) {
  if (newPage != page) {
    // The old page's connection ends before the switch, so its changes no longer redraw the
    // toolbar. A null page is accepted and simply gets no connection, while an unchanged page
    // keeps the one it has.
    pageConnection.reset();
    page = newPage;
    if (page) pageConnection = observeDesktopPage(page, [this] { redraw(); });
  }
  values = newValues;
  redraw();
}

void DesktopBrowserToolbar::redraw() {
  current = desktopToolbarState(values, desktopPageState(page));
  applyLook();
  row.set_sensitive(values.isEnabled);
  // Must come before setFocusRequest() below, since a disabled field uses up a request without
  // effect: if one update enables the toolbar and raises the counter from 4 to 5, the reverse
  // order would lose that focus. The row goes first because a widget is sensitive only when its
  // parents are.
  field.setFieldEnabled(values.isEnabled);

  backButton.set_sensitive(current.backEnabled);
  forwardButton.set_sensitive(current.forwardEnabled);
  showSymbol(reloadButton, current.showsStop ? SystemSymbol::stop : SystemSymbol::reload);
  labelAndTooltip(reloadButton, current.showsStop ? "desktop.toolbar.stop" : "toolbar.action.refresh");
  // Stop stays clickable even where reloading is not possible.
  reloadButton.set_sensitive(current.showsStop || current.reloadEnabled);
  // The buttons bound to an action follow its enabled state by themselves.
  siteControlsButton.set_sensitive(current.siteControlsEnabled);
  speedButton.set_sensitive(current.speedEnabled);

  addressDisplay.set_visible(!values.isEditingAddress);
  notSecureLabel.set_visible(current.showsNotSecure);
  field.set_visible(values.isEditingAddress);
  cancelButton.set_visible(values.isEditingAddress);
  // An empty address shows the search hint in its place. The accessible description below still
  // gets the real, empty address, so the hint is not read out as one.
  const bool hint = values.addressText.empty();
  addressLabel.set_text(hint ? AppLanguage::localized("toolbar.searchHint") : values.addressText);
  if (hint) addressLabel.add_css_class("talvo-address-hint");
  else addressLabel.remove_css_class("talvo-address-hint");
  setAccessible(addressDisplay, GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, values.addressText);
  // Comes before the focus request, so that selecting everything covers the new address. While the
  // person types, the texts are equal and the caret stays put.
  field.setBoundText(values.addressText);
  // A counter raised outside editing is not passed on, so the field still sees it as new once
  // editing starts. The field has been made visible by then and can take the focus at once if its
  // window is active.
  if (values.isEditingAddress) field.setFocusRequest(values.addressFocusRequest);

  tabCountLabel.set_text(countText(values.tabCount, AppLanguage::currentTag()));
  // The button's accessible label is the fixed text from applyTexts(), so the count goes into the
  // description.
  setAccessible(tabsButton, GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, localizedCount("toolbar.tabCount", values.tabCount));
  speedLabel.set_text(languageDigits(current.speedText, AppLanguage::currentTag()));
  if (current.speedIsNormal) speedLabel.remove_css_class("talvo-toolbar-speed-accent");
  else speedLabel.add_css_class("talvo-toolbar-speed-accent");

  errorLine.set_visible(current.showsError);
  // The line is emptied when there is no error, so no old message stays behind in the hidden
  // label.
  errorLine.set_text(values.inputError.value_or(""));
  progress.set_visible(current.showsLoadingBar);
  progress.set_fraction(current.loadingFraction);
}
