/*
 * Assembles the find bar and keeps its widgets in step with the search session. Edits in the field
 * go to the session's setQuery(), keys and buttons to navigate() or close(), and the session calls
 * sync() on each change to write the query, counter and button states back. A change of the page's
 * address resets the session.
 */
#include "web/find/TalvoFindInPageBar.h"

#include "language/AppLanguage.h"
#include "nembra/WebPageModel.h"
#include "palvik/AccessibleIconButtonStyle.h"
#include "palvik/TalvoPalette.h"
#include "palvik/Tooltip.h"

namespace {

void setAccessible(Gtk::Widget& widget, GtkAccessibleProperty property, const std::string& text) {
  // The -1 ends the variadic property list.
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), property, text.c_str(), -1);
}

void setupIconButton(Gtk::Button& button, TalvoIcon& icon, const char* name, std::string_view labelKey) {
  icon.set_size_request(24, 24);
  icon.set_halign(Gtk::Align::CENTER);
  icon.set_valign(Gtk::Align::CENTER);
  button.set_child(icon);
  button.set_size_request(40, 40);
  button.set_has_frame(false);
  button.set_name(name);
  AccessibleIconButtonStyle(TalvoPalette::text).apply(button);
  // The button shows only an icon, so this label is its text for a screen reader.
  setAccessible(button, GTK_ACCESSIBLE_PROPERTY_LABEL, AppLanguage::localized(labelKey));
}

} // namespace

std::string TalvoFindInPageBar::counterText(int currentMatch, int totalMatches) {
  return AppLanguage::localized("find.counter", currentMatch, totalMatches);
}

TalvoFindInPageBar::TalvoFindInPageBar(nembra::WebPageModel& page, std::string initialQuery,
                                       std::function<void()> dismiss)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 8), page(page), dismiss(std::move(dismiss)),
      search(FindInPageSession::Page{[&page](const std::string& query, nembra::WebFindNavigation navigation,
                                             FindInPageSession::Completion completion) {
                                       // Refers to the page passed in and not to the bar, which is
                                       // still under construction here.
                                       page.find().updateMatches(query, navigation, std::move(completion));
                                     },
                                     [&page] { page.find().clearMatches(); }}),
      previousIcon(TalvoIconAsset::findPrevious, 24), nextIcon(TalvoIconAsset::findNext, 24),
      closeIcon(TalvoIconAsset::close, 24) {
  set_name("browser.findBar");
  set_margin_start(10);
  set_margin_end(10);
  set_margin_top(8);
  set_margin_bottom(10);
  // The 18 is the top and bottom margin together, 8 + 10: the bar asks for 44 and takes up 62 with
  // its margins.
  set_size_request(-1, 62 - 18);
  add_css_class(TalvoPalette::panel.backgroundClass());

  const auto placeholder = AppLanguage::localized("find.placeholder");
  field.set_name("browser.find.query");
  field.set_placeholder_text(placeholder);
  setAccessible(field, GTK_ACCESSIBLE_PROPERTY_LABEL, placeholder);
  field.add_css_class(TalvoPalette::text.foregroundClass());
  field.set_margin_start(12);
  field.set_margin_end(12);
  // The field is a member of the bar, so these callbacks go when the bar does.
  field.submit = [this](bool backward) { navigate(backward); };
  field.cancel = [this] { close(); };
  fieldBox.set_hexpand(true);
  fieldBox.set_size_request(-1, 42);
  fieldBox.add_css_class(TalvoPalette::control.backgroundClass());
  fieldBox.append(field);
  append(fieldBox);

  counter.set_name("browser.find.matches");
  // The least width keeps the buttons from shifting while the counts are short.
  counter.set_size_request(46, -1);
  counter.add_css_class(TalvoPalette::mutedText.foregroundClass());
  counter.add_css_class("numeric");
  setAccessible(counter, GTK_ACCESSIBLE_PROPERTY_LABEL, AppLanguage::localized("find.matches"));
  append(counter);

  setupIconButton(previousButton, previousIcon, "browser.find.previous", "find.previous");
  setupIconButton(nextButton, nextIcon, "browser.find.next", "find.next");
  setupIconButton(closeButton, closeIcon, "browser.find.close", "find.close");
  palvik::setTooltip(closeButton, AppLanguage::localized("find.close"));
  // The window keeps its focused field (and the widgets around it) until it moves the focus, which
  // may be after this bar has gone: handlers on them go with the bar.
  previousButton.signal_clicked().connect(sigc::track_obj([this] { navigate(true); }, *this));
  nextButton.signal_clicked().connect(sigc::track_obj([this] { navigate(false); }, *this));
  closeButton.signal_clicked().connect(sigc::track_obj([this] { close(); }, *this));
  append(previousButton);
  append(nextButton);
  append(closeButton);

  // Must be in place before the initial text is set below, so that the search it starts reaches
  // the counter.
  search.onChange = [this] { sync(); };
  field.signal_changed().connect(sigc::track_obj(
      [this] {
        // sync() writes to the field as well; the flag keeps that text from coming back as a
        // user's edit.
        if (!syncing) search.setQuery(field.get_text());
      },
      *this));
  // The counts belong to the old address, so the query is emptied, and sync() then empties the
  // field.
  navigationConnection = page.events().currentURLChanged.connect([this] { search.reset(); });

  // Shown with the focus in the field; a given query searches at once.
  field.setFocusRequest(++focusRequest);
  // Setting the text emits the changed signal, which passes the query to the session; no separate
  // search call is needed.
  if (!initialQuery.empty()) field.set_text(initialQuery);
  // Without an initial query nothing has called sync() so far: this writes the first counter and
  // disables previous and next.
  sync();
}

TalvoFindInPageBar::~TalvoFindInPageBar() {
  // Both ways back into the bar are cut before the highlights go: the page can no longer reset the
  // session, nor the session call sync().
  navigationConnection.reset();
  search.onChange = nullptr;
  page.find().clearMatches();
}

void TalvoFindInPageBar::navigate(bool backward) {
  if (search.query().empty()) return;
  // Counting up gives a value the field has not seen, so it takes the focus back from the button
  // just clicked.
  field.setFocusRequest(++focusRequest);
  search.navigate(backward);
}

void TalvoFindInPageBar::close() {
  search.reset();
  // Comes last, since the owner may remove the bar in this call; no member may be used after it.
  if (dismiss) dismiss();
}

void TalvoFindInPageBar::sync() {
  // While the user types, both texts are already equal, and skipping the write leaves the caret
  // where it is.
  if (std::string(field.get_text()) != search.query()) {
    syncing = true;
    field.set_text(search.query());
    syncing = false;
  }
  const auto text = counterText(search.currentMatch(), search.totalMatches());
  counter.set_text(text);
  setAccessible(counter, GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, text);
  const bool canNavigate = search.canNavigate();
  // The close button is not in this list, so it stays usable without matches.
  for (auto* button : {&previousButton, &nextButton}) button->set_sensitive(canNavigate);
  previousIcon.set_opacity(canNavigate ? 1.0 : 0.36);
  nextIcon.set_opacity(canNavigate ? 1.0 : 0.36);
}
