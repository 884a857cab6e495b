/*
 * Shows the library sheet: a header with title, section picker, history search and clear menu
 * above the chosen section's content. The view holds the state, such as section, folder path and
 * search, and refresh pushes it into the widgets. Bookmarks and history share one library widget,
 * which calls back here as its owner, while other sections bring their own widgets. Edits go on to
 * the outer owner, and new lists arrive through update. While mapped, the view also watches its
 * window to report when the sheet goes into the background.
 */
#include "library/BrowserCollectionView.h"

#include <algorithm>

#include "app/icons/SystemSymbol.h"
#include "app/style/Accessibility.h"
#include "app/style/KeyShortcuts.h"
#include "foundation/Date.h"
#include "language/AppLanguage.h"
#include "library/LibraryLists.h"
#include "library/LibraryStyle.h"
#include "palvik/Tooltip.h"

namespace {

constexpr int headerPadding = 16;
constexpr int contentPadding = 12;
constexpr int pickerMaximumWidth = 460;
constexpr int searchHeight = 32;
constexpr int titleMinimumSpacer = 8;

std::string widgetName(BrowserCollectionSection section) { return "collection.section." + std::string(toRaw(section)); }

} // namespace

// The history limit is kept only when the sheet opens on history. build has to run before
// applyTexts and refresh, which loop over the buttons and segments it creates.
BrowserCollectionView::BrowserCollectionView(BrowserCollectionSection initial, std::optional<std::int64_t> limit,
                                             BrowserCollectionValues lists, BrowserCollectionOwner& given,
                                             std::map<BrowserCollectionSection, BrowserCollectionSectionContent> others,
                                             CollectionFavicon::Services icons)
    : Gtk::Box(Gtk::Orientation::VERTICAL), section(initial),
      historyLimit(initial == BrowserCollectionSection::history ? limit : std::nullopt), values(std::move(lists)),
      actions(given), otherSections(std::move(others)), iconServices(std::move(icons)) {
  installLibraryStyle();
  set_name("collection");
  set_hexpand(true);
  set_vexpand(true);
  build();
  applyTexts();
  refresh();
  dismissOnEscape(*this, [this] { handleEscape(); });
  // refresh is needed as well, because the title is translated there and not in applyTexts.
  languageChanged = AppLanguage::signalChanged().connect([this] {
    applyTexts();
    refresh();
  });
  // The window is looked up at each mapping, as the view has a root window only while it is placed
  // in one.
  signal_map().connect([this] {
    watchToplevel();
    // History opens ready to search: the keys typed next go to its field, not the page behind.
    if (section == BrowserCollectionSection::history) searchField.grab_focus();
  });
  // Leaving the screen stops what runs in the background as well.
  signal_unmap().connect([this] {
    stopWatchingToplevel();
    actions.enteredBackground();
  });
}

BrowserCollectionView::~BrowserCollectionView() {
  // Ends the callbacks that hold a plain pointer to this view before its members go. The popover
  // is a member apart from its button and is detached from it first.
  languageChanged.reset();
  stopWatchingToplevel();
  clearMenu.unset_popover();
}

void BrowserCollectionView::build() {
  panel.add_css_class("talvo-library-panel");
  panel.set_hexpand(true);
  panel.set_vexpand(true);
  append(panel);

  header.set_margin(headerPadding);
  panel.append(header);

  back.set_name("collection.back");
  showSymbol(back, SystemSymbol::back);
  back.add_css_class("flat");
  back.signal_clicked().connect([this] { leaveFolder(); });
  topBar.append(back);
  title.set_name("collection.title");
  title.add_css_class("talvo-library-title");
  title.set_single_line_mode(true);
  title.set_ellipsize(Pango::EllipsizeMode::END);
  topBar.append(title);
  spacer.set_hexpand(true);
  spacer.set_size_request(titleMinimumSpacer, -1);
  topBar.append(spacer);
  topBar.append(sectionActions);

  clearMenu.set_name("collection.clearHistory");
  clearMenu.set_icon_name(Glib::ustring(std::string(themeIconName(SystemSymbol::trash))));
  clearMenu.add_css_class("flat");
  // The managed buttons belong to their box; clearButtons keeps pointers to them so that
  // applyTexts can relabel them. Each closes the popover before the confirmation is asked for.
  for (const auto range : allHistoryClearRanges) {
    auto* item = Gtk::make_managed<Gtk::Button>();
    item->set_name(std::string(toRaw(range)));
    item->set_has_frame(false);
    item->signal_clicked().connect([this, range] {
      clearPopover.popdown();
      requestClearHistory(range);
    });
    clearItems.append(*item);
    clearButtons.emplace_back(range, item);
  }
  clearPopover.set_child(clearItems);
  clearMenu.set_popover(clearPopover);
  sectionActions.append(clearMenu);

  done.set_name("collection.done");
  done.signal_clicked().connect([this] { pressDone(); });
  topBar.append(done);
  header.append(topBar);

  picker.set_name("collection.desktop.sections");
  picker.add_css_class("linked");
  picker.set_homogeneous(true);
  picker.set_halign(Gtk::Align::CENTER);
  picker.set_size_request(pickerMaximumWidth, -1);
  // Later segments join the group of the first, so activating one releases the others.
  Gtk::ToggleButton* first = nullptr;
  for (const auto each : allBrowserCollectionSections) {
    auto* segment = Gtk::make_managed<Gtk::ToggleButton>();
    segment->set_name(widgetName(each));
    if (first)
      segment->set_group(*first);
    else
      first = segment;
    // A switch toggles two segments, the old one off and the new one on, and only the one going on
    // selects. settingSection mutes the toggles that refresh causes itself.
    segment->signal_toggled().connect([this, each, segment] {
      if (!settingSection && segment->get_active()) selectSection(each);
    });
    picker.append(*segment);
    segments.emplace_back(each, segment);
  }
  header.append(picker);

  searchCapsule.add_css_class("talvo-library-search");
  searchCapsule.set_size_request(-1, searchHeight);
  searchIcon.add_css_class("talvo-library-muted");
  searchIcon.set_valign(Gtk::Align::CENTER);
  searchCapsule.append(searchIcon);
  searchField.set_name("collection.searchHistory");
  searchField.set_hexpand(true);
  searchField.set_valign(Gtk::Align::CENTER);
  searchField.set_input_hints(Gtk::InputHints::NO_SPELLCHECK | Gtk::InputHints::LOWERCASE);
  searchField.signal_changed().connect(sigc::track_obj(
      [this] {
        // When refresh writes search into the field the two are already equal, and the content
        // need not be refreshed again.
        if (searchField.get_text().raw() == search) return;
        search = searchField.get_text();
        refreshContent();
      },
      *this));
  searchCapsule.append(searchField);
  header.append(searchCapsule);

  panel.append(divider);
  contentArea.set_hexpand(true);
  contentArea.set_vexpand(true);
  contentArea.set_margin_top(contentPadding);
  contentArea.set_margin_bottom(contentPadding);
  panel.append(contentArea);

  placeholder.set_name("collection.placeholder");
  placeholder.add_css_class("talvo-library-empty");
  placeholder.set_vexpand(true);
}

void BrowserCollectionView::applyTexts() {
  const std::string backText = AppLanguage::localized("common.back");
  palvik::setTooltip(back, backText);
  setAccessibleLabel(back, backText);
  const std::string clearText = AppLanguage::localized("collection.clearHistory");
  palvik::setTooltip(clearMenu, clearText);
  setAccessibleLabel(clearMenu, clearText);
  // The raw name of a range doubles as the key of its text.
  for (auto& [range, button] : clearButtons) button->set_label(AppLanguage::localized(toRaw(range)));
  done.set_label(AppLanguage::localized("common.done"));
  // The leading colons reach the free function, which the method of the same name would otherwise
  // hide.
  for (auto& [each, segment] : segments) segment->set_label(AppLanguage::localized(::titleKey(each)));
  const std::string searchText = AppLanguage::localized("collection.searchHistory");
  searchField.set_placeholder_text(searchText);
  setAccessibleLabel(searchField, searchText);
  placeholder.set_text(AppLanguage::localized("window.panel.unavailable"));
}

// Inside a folder this is the folder's own title and not a key; refresh sends both through the
// same lookup.
std::string BrowserCollectionView::titleKey() const {
  if (section == BrowserCollectionSection::bookmarks && !folderPath.empty()) return folderPath.back().title;
  return std::string(::titleKey(section));
}

void BrowserCollectionView::refresh() {
  const bool inFolder = section == BrowserCollectionSection::bookmarks && !folderPath.empty();
  back.set_visible(inFolder);
  // A folder title without a translation shows as it is.
  title.set_text(AppLanguage::localized(titleKey()));
  setAccessibleLabel(picker, title.get_text());
  // Activating a segment fires its toggled handler. Without the flag, a section set from code
  // would run selectSection a second time from within its own refresh.
  settingSection = true;
  for (auto& [each, segment] : segments) segment->set_active(each == section);
  settingSection = false;
  searchCapsule.set_visible(section == BrowserCollectionSection::history);
  // Compared first, since writing equal text again would disturb the cursor while the user types.
  if (searchField.get_text().raw() != search) searchField.set_text(search);
  clearMenu.set_visible(section == BrowserCollectionSection::history);
  refreshClearMenu();
  refreshContent();
}

void BrowserCollectionView::refreshClearMenu() {
  // Off only when there is no history at all, whatever the search shows.
  clearMenu.set_sensitive(!values.history.empty());
}

// The limit applies to the list being shown; historyCount and the clear menu go by the full
// history.
BrowserLibraryContentValues BrowserCollectionView::libraryValues() const {
  BrowserLibraryContentValues lists;
  lists.section = section;
  lists.bookmarks = values.bookmarks;
  lists.bookmarkFolders = values.bookmarkFolders;
  if (!folderPath.empty()) lists.currentFolderID = folderPath.back().id;
  lists.history = visibleHistory(values.history, historyLimit);
  lists.searchText = search;
  return lists;
}

// Leaves one kind of content in the area: the library widget for bookmarks and history, otherwise
// the section's own widget or the placeholder. What belongs to the other kind is removed first.
void BrowserCollectionView::refreshContent() {
  const bool libraryShown = section != BrowserCollectionSection::downloads;
  if (libraryShown) {
    // Taken out of its box before the handle to it is reset; the same order holds for the actions
    // and the library widget.
    if (content) {
      contentArea.remove(*content);
      content.reset();
    }
    if (otherActions) {
      sectionActions.remove(*otherActions);
      otherActions.reset();
    }
    if (placeholder.get_parent()) contentArea.remove(placeholder);
    // An existing widget is updated in place, so a change of the search text does not build a new
    // one.
    if (!library) {
      library = std::make_unique<BrowserLibraryContent>(libraryValues(),
                                                        static_cast<BrowserLibraryContentOwner&>(*this), iconServices);
      contentArea.append(*library);
    } else {
      library->update(libraryValues());
    }
    return;
  }
  if (library) {
    contentArea.remove(*library);
    library.reset();
  }
  // Content already in place stays, so repeated refreshes, as on a language change, do not call
  // makeContent again.
  if (content || placeholder.get_parent()) return;
  const auto other = otherSections.find(section);
  // A section without an entry, without a maker or whose maker returns nothing ends up with the
  // placeholder.
  if (other != otherSections.end() && other->second.makeContent) content = other->second.makeContent();
  if (content)
    contentArea.append(*content);
  else
    contentArea.append(placeholder);
  if (other != otherSections.end() && other->second.makeActions) {
    otherActions = other->second.makeActions();
    if (otherActions) sectionActions.append(*otherActions);
  }
}

// Takes new lists while keeping section, search and folder path. Only the library widget shows
// these values, so a section with its own content is left as it is.
void BrowserCollectionView::update(BrowserCollectionValues next) {
  values = std::move(next);
  refreshClearMenu();
  if (library) library->update(libraryValues());
}

// Handles picker clicks and direct calls alike. Choosing history lifts the opening limit, and
// choosing bookmarks returns to the top level, even if that section was already shown.
void BrowserCollectionView::selectSection(BrowserCollectionSection next) {
  section = next;
  // Cleared before refresh, which then empties the field; its handler finds both texts equal and
  // stops.
  search.clear();
  if (next == BrowserCollectionSection::history) historyLimit.reset();
  if (next == BrowserCollectionSection::bookmarks) folderPath.clear();
  // Each section starts afresh.
  if (library) {
    contentArea.remove(*library);
    library.reset();
  }
  if (content) {
    contentArea.remove(*content);
    content.reset();
  }
  refresh();
}

// Goes through the field, whose handler stores the text and refreshes the content.
void BrowserCollectionView::setSearchText(const std::string& text) { searchField.set_text(text); }

// The path grows by one copy of a folder per level. Opening Work and then Clients gives two
// entries, and one step back shows Work again.
void BrowserCollectionView::openFolder(const ostrel::BrowserBookmarkFolder& folder) {
  folderPath.push_back(folder);
  refresh();
}

// At the top level there is nothing to leave, and the call does nothing.
void BrowserCollectionView::leaveFolder() {
  if (folderPath.empty()) return;
  folderPath.pop_back();
  refresh();
}

// This and the bookmark calls below pass straight on to the outer owner. Deleting history does
// more, as it also lifts the limit.
void BrowserCollectionView::openURL(const foundation::URL& url) { actions.openURL(url); }

void BrowserCollectionView::openURLInNewTab(const foundation::URL& url) { actions.openURLInNewTab(url); }

void BrowserCollectionView::updateBookmark(const foundation::UUID& id, const std::string& title,
                                           const std::optional<foundation::UUID>& folder) {
  actions.updateBookmark(id, title, folder);
}

std::optional<foundation::UUID>
BrowserCollectionView::createBookmarkFolder(const std::string& title, const std::optional<foundation::UUID>& parent) {
  return actions.createBookmarkFolder(title, parent);
}

void BrowserCollectionView::deleteBookmark(const foundation::UUID& id) { actions.deleteBookmark(id); }

void BrowserCollectionView::deleteBookmarkFolder(const foundation::UUID& id) { actions.deleteBookmarkFolder(id); }

void BrowserCollectionView::deleteHistoryEntry(const foundation::UUID& id) { removeHistoryEntry(id); }

// From here on the list is no longer cut to the opening limit. The refresh follows the owner's
// call, so it draws whatever lists update has brought by then.
void BrowserCollectionView::removeHistoryEntry(const foundation::UUID& id) {
  historyLimit.reset();
  actions.deleteHistoryEntry(id);
  refreshContent();
}

// Does not ask; requestClearHistory puts the question and calls this once it is confirmed.
void BrowserCollectionView::clearHistoryRange(BrowserHistoryClearRange range) {
  historyLimit.reset();
  actions.clearHistory(range);
  refreshContent();
}

// A range without an interval counts the whole history. Otherwise the cutoff itself is included:
// with an interval of 3600 seconds at 15:00, an entry last visited at exactly 14:00 counts.
std::size_t BrowserCollectionView::historyCount(BrowserHistoryClearRange range) const {
  const auto seconds = interval(range);
  if (!seconds) return values.history.size();
  const auto cutoff = foundation::Date::now().addingTimeInterval(-*seconds);
  return static_cast<std::size_t>(std::count_if(values.history.begin(), values.history.end(),
                                                [&](const auto& entry) { return entry.lastVisitedAt >= cutoff; }));
}

// A range that holds no entries raises no question. The count only chooses and fills the wording;
// what is passed on after the confirmation is the range.
void BrowserCollectionView::requestClearHistory(BrowserHistoryClearRange range) {
  const auto count = historyCount(range);
  if (count == 0) return;
  const DestructiveConfirmation::Texts texts{
      AppLanguage::localized("collection.clearHistoryConfirm.title", AppLanguage::localized(toRaw(range))),
      count == 1 ? AppLanguage::localized("collection.clearHistoryConfirm.one")
                 : AppLanguage::localized("collection.clearHistoryConfirm.other", count),
      AppLanguage::localized("clear.action")};
  clearConfirmation.ask(*this, "collection.clearHistory.confirm", texts, [this, range] { clearHistoryRange(range); });
}

void BrowserCollectionView::pressDone() { actions.dismiss(); }

// The library widget gets the key first, and the sheet closes only if it had no use for it. Either
// way the key counts as handled.
bool BrowserCollectionView::handleEscape() {
  if (library && library->handleEscape()) return true;
  pressDone();
  return true;
}

// The state is a set of flags, so the minimized one is masked out and others, such as focus, play
// no part. A window that is not visible counts as background whatever its flags say.
bool BrowserCollectionView::isBackgroundState(GdkToplevelState state, bool windowVisible) {
  return !windowVisible || (state & GDK_TOPLEVEL_STATE_MINIMIZED) != 0;
}

// Returns early without a window or when this one is already watched. For a different window the
// old watch ends first, so there is never more than one set of handlers.
void BrowserCollectionView::watchToplevel() {
  auto* window = dynamic_cast<Gtk::Window*>(get_root());
  if (!window || window == watchedWindow) return;
  stopWatchingToplevel();
  watchedWindow = window;
  windowVisibility = window->property_visible().signal_changed().connect([this] { toplevelChanged(); });
  // Minimizing shows on the window's GDK surface and not on the window itself, so both are
  // watched. Without a toplevel surface only visibility is followed.
  if (auto surface = window->get_surface(); surface && GDK_IS_TOPLEVEL(surface->gobj())) {
    watchedToplevel = GDK_TOPLEVEL(surface->gobj());
    toplevelHandler =
        g_signal_connect_swapped(watchedToplevel, "notify::state",
                                 G_CALLBACK(+[](BrowserCollectionView* view) { view->toplevelChanged(); }), this);
  }
}

void BrowserCollectionView::stopWatchingToplevel() {
  // While mapped the window and its surface outlive the watch.
  windowVisibility.reset();
  // The handler id is valid only for the surface it came from, so the two are used and cleared
  // together.
  if (watchedToplevel && toplevelHandler) g_signal_handler_disconnect(watchedToplevel, toplevelHandler);
  // Cleared so that a second call finds nothing to disconnect, as when the destructor follows an
  // unmapping.
  watchedToplevel = nullptr;
  toplevelHandler = 0;
  watchedWindow = nullptr;
}

void BrowserCollectionView::toplevelChanged() {
  // With no surface the state counts as no flags, and visibility alone decides.
  const GdkToplevelState state = watchedToplevel ? gdk_toplevel_get_state(watchedToplevel) : GdkToplevelState(0);
  const bool background = isBackgroundState(state, watchedWindow && watchedWindow->get_visible());
  // Runs once on the way into the background; focus loss alone is not it.
  if (background && !inBackground) actions.enteredBackground();
  // Stored in both directions, so a return to the foreground readies the next report. Minimized,
  // still minimized, restored, minimized again makes two reports.
  inBackground = background;
}
