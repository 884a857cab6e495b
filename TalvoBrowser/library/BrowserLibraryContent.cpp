/*
 * Turns the given lists into lines, shows them in a recycling list view and lays the bookmark
 * editor over it. New values go through rebuild(), which works out the lines, splices only the
 * difference into the store and chooses between the list and the empty text. Line views are bound
 * and rebound as the list scrolls, so swipe positions are kept here by item id and not in the
 * rows. Row requests reach the owner through later(), one main loop turn after the click, because
 * the owner's answer may replace the very row that asked.
 */
#include "library/BrowserLibraryContent.h"

#include <algorithm>

#include "browser-model/UnicodeText.h"
#include "language/AppLanguage.h"
#include "language/ByteCountText.h"
#include "library/LibraryStyle.h"
#include "library/TalvoLibrarySwipeRow.h"

namespace {

// The bookmarks' empty text stands in a band of this height at the top.
constexpr int bookmarksEmptyBand = 260;

} // namespace

// A Gio::ListStore holds only GObjects, so each line is wrapped in one.
class BrowserLibraryContent::LineObject : public Glib::Object {
public:
  static Glib::RefPtr<LineObject> create(LibraryLine line) {
    // The RefPtr takes over the reference that the new object starts with, and adds none.
    return Glib::make_refptr_for_instance<LineObject>(new LineObject(std::move(line)));
  }
  LibraryLine line;

protected:
  explicit LineObject(LibraryLine value) : Glib::ObjectBase(typeid(LineObject)), line(std::move(value)) {}
};

// One reused line: a day heading, a history row, or one or two bookmark rows.
class BrowserLibraryContent::LineView : public Gtk::Box {
public:
  explicit LineView(BrowserLibraryContent& owner) : Gtk::Box(Gtk::Orientation::VERTICAL), owner(owner) {
    heading.add_css_class("talvo-library-day");
    heading.set_xalign(0);
    heading.set_name("collection.dayHeading");
    append(heading);
    rowsBox.set_spacing(LibraryGrid::columnSpacing);
    rowsBox.set_homogeneous(true);
    append(rowsBox);
  }

  // Runs again each time the view is reused, so it must set everything the previous line may have
  // left: which part is visible, the texts, the actions and the swipe offsets.
  void bind(const LibraryLine& line) {
    const bool isHeading = line.kind == LibraryLine::Kind::dayHeading;
    heading.set_visible(isHeading);
    rowsBox.set_visible(!isHeading);
    if (isHeading) {
      heading.set_text(dayText(line.day, AppLanguage::currentTag()));
      // The first group sits flush with the top; later headings carry the gap between groups.
      heading.set_margin_top(line.firstGroup ? 0 : LibraryGrid::groupSpacing);
      return;
    }
    std::vector<std::pair<std::string, std::pair<TalvoLibraryRowValues, TalvoLibraryRowActions>>> wanted;
    if (line.kind == LibraryLine::Kind::historyEntry) {
      const auto& entry = *line.entry;
      wanted.push_back(
          {line.id,
           {TalvoLibraryRowValues{entry.title, entry.url.string(), entry.url, TalvoLibraryRowStyle::history},
            owner.rowActions(entry)}});
    } else {
      for (const auto& item : line.items) {
        TalvoLibraryRowValues values;
        values.title = item.title();
        if (item.isFolder()) {
          values.style = TalvoLibraryRowStyle::folder;
        } else {
          values.address = item.bookmark().url.string();
          values.pageURL = item.bookmark().url;
          values.style = TalvoLibraryRowStyle::bookmark;
        }
        wanted.push_back({item.id(), {std::move(values), owner.rowActions(item)}});
      }
    }
    // Rows are added when a line needs more than the view has, but never removed: a view that held
    // two bookmarks and now shows one history entry hides its second row. The content is copied
    // here because the loop below moves it into update().
    while (rows.size() < wanted.size()) {
      auto& [id, content] = wanted[rows.size()];
      rows.push_back(std::make_unique<TalvoLibrarySwipeRow>(content.first, content.second, 0, owner.iconServices));
      rowsBox.append(*rows.back());
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
      rows[i]->set_visible(i < wanted.size());
      if (i >= wanted.size()) continue;
      auto& [id, content] = wanted[i];
      // The offset is looked up by item, so a reused row doesn't show the swipe of the item it
      // held before.
      rows[i]->update(std::move(content.first), std::move(content.second), owner.settledOffset(id));
      // Replaced on every bind, so a swipe is stored under the item now shown. The id is copied
      // because the wanted list ends with this call.
      rows[i]->offsetSettled = [this, id = id](double offset) { owner.offsets[id] = offset; };
    }
    // A lone item of a two-column line keeps its column's width.
    const bool lone = line.columns > 1 && wanted.size() == 1;
    // Appended once, then only shown or hidden. A second row added later lands behind it, which
    // doesn't matter, as the filler shows only when there is a single item.
    if (lone && !filler.get_parent()) rowsBox.append(filler);
    filler.set_visible(lone);
  }

  std::vector<std::unique_ptr<TalvoLibrarySwipeRow>> rows;

private:
  BrowserLibraryContent& owner;
  Gtk::Label heading;
  Gtk::Box rowsBox{Gtk::Orientation::HORIZONTAL};
  Gtk::Box filler;
};

BrowserLibraryContent::BrowserLibraryContent(BrowserLibraryContentValues values, BrowserLibraryContentOwner& given,
                                             CollectionFavicon::Services icons)
    : Gtk::Box(Gtk::Orientation::VERTICAL), shown(std::move(values)), actions(given), iconServices(std::move(icons)) {
  installLibraryStyle();
  set_name("collection.content");
  set_hexpand(true);
  set_vexpand(true);
  build();
  applyTexts();
  // No width is known yet, so bookmarks are first laid out in one column; size_allocate_vfunc()
  // asks for another rebuild if more fit.
  rebuild();
  languageChanged = AppLanguage::signalChanged().connect([this] { applyTexts(); });
}

BrowserLibraryContent::~BrowserLibraryContent() {
  languageChanged.reset();
  // The overlay lets go of the editor before the members are destroyed.
  if (editor_) layers.remove_overlay(*editor_);
}

void BrowserLibraryContent::build() {
  layers.set_hexpand(true);
  layers.set_vexpand(true);
  layers.set_child(body);
  append(layers);

  body.set_margin_start(LibraryGrid::sidePadding);
  body.set_margin_end(LibraryGrid::sidePadding);
  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    // The rows handle clicks themselves, so the list must neither activate nor select a line.
    item->set_activatable(false);
    item->set_selectable(false);
    item->set_child(*Gtk::make_managed<LineView>(*this));
  });
  factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto line = std::dynamic_pointer_cast<LineObject>(item->get_item());
    auto* view = dynamic_cast<LineView*>(item->get_child());
    if (line && view) view->bind(line->line);
  });
  list.set_name("collection.list");
  list.add_css_class("talvo-library-list");
  list.set_factory(factory);
  // The list reads the model that shownLines feeds, while rebuild() changes only the store behind
  // it.
  list.set_model(Gtk::NoSelection::create(shownLines.shown()));
  shownLines.attach(list);
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller.set_vexpand(true);
  scroller.set_child(list);
  body.append(scroller);

  emptyText.set_name("collection.empty");
  emptyText.add_css_class("talvo-library-empty");
  emptyText.set_justify(Gtk::Justification::CENTER);
  emptyText.set_wrap(true);
  body.append(emptyText);
}

void BrowserLibraryContent::update(BrowserLibraryContentValues values) {
  shown = std::move(values);
  // The editor got its folders when it opened, so while it stays open it needs the new ones too.
  if (editor_) editor_->setFolders(shown.bookmarkFolders);
  rebuild();
}

// Relies on lines_, so it is right only once rebuild() has replaced them. A search of nothing but
// white space counts as no search and gives the plain history text.
std::optional<std::string> BrowserLibraryContent::emptyTextKey() const {
  if (!lines_.empty()) return std::nullopt;
  if (shown.section == BrowserCollectionSection::bookmarks) return "collection.bookmarksEmpty";
  return ostrel::text::trimmingWhiteSpace(shown.searchText).empty() ? "collection.historyEmpty"
                                                                    : "collection.historyNoResults";
}

void BrowserLibraryContent::applyTexts() {
  const auto key = emptyTextKey();
  emptyText.set_text(key ? AppLanguage::localized(*key) : std::string());
}

void BrowserLibraryContent::rebuild() {
  std::vector<LibraryLine> next;
  if (shown.section == BrowserCollectionSection::bookmarks)
    next = bookmarkLines(visibleBookmarkItems(shown.bookmarks, shown.bookmarkFolders, shown.currentFolderID), columns_);
  else
    next = historyLines(groupedHistory(filteredHistory(shown.history, shown.searchText), DayKeyCalendar::current()));

  // Only the changed middle is replaced, so the list keeps its scroll place.
  std::size_t prefix = 0;
  while (prefix < next.size() && prefix < lines_.size() && next[prefix] == lines_[prefix]) ++prefix;
  std::size_t suffix = 0;
  // Subtracting the prefix stops a line from being counted at both ends. Going from A B C D to A C
  // D gives prefix 1 and suffix 2, so one line is removed at index 1 and none inserted. Going from
  // A A to A gives prefix 1 and suffix 0, so one line goes.
  while (suffix < next.size() - prefix && suffix < lines_.size() - prefix &&
         next[next.size() - 1 - suffix] == lines_[lines_.size() - 1 - suffix])
    ++suffix;
  std::vector<Glib::RefPtr<Glib::Object>> inserted;
  for (std::size_t i = prefix; i < next.size() - suffix; ++i) inserted.push_back(LineObject::create(next[i]));
  const auto removed = static_cast<guint>(lines_.size() - prefix - suffix);
  lines_ = std::move(next);
  // With no difference the store is left alone, and the list doesn't rebind anything.
  if (removed > 0 || !inserted.empty()) store->splice(static_cast<guint>(prefix), removed, inserted);

  // Rows that left the list forget their swipe.
  std::erase_if(offsets, [this](const auto& entry) {
    return std::none_of(lines_.begin(), lines_.end(), [&](const LibraryLine& line) {
      return line.id == entry.first || line.id.find(entry.first) != std::string::npos;
    });
  });

  const bool empty = lines_.empty();
  scroller.set_visible(!empty);
  emptyText.set_visible(empty);
  // One label serves both sections, so each property is set both ways; a height of -1 lifts the
  // bookmarks' band again.
  const bool bookmarks = shown.section == BrowserCollectionSection::bookmarks;
  emptyText.set_valign(bookmarks ? Gtk::Align::START : Gtk::Align::FILL);
  emptyText.set_vexpand(!bookmarks);
  emptyText.set_size_request(-1, bookmarks ? bookmarksEmptyBand : -1);
  applyTexts();
}

void BrowserLibraryContent::size_allocate_vfunc(int width, int height, int baseline) {
  Gtk::Box::size_allocate_vfunc(width, height, baseline);
  // The side margins of the body aren't available to the columns, so they come off the width
  // first.
  const int next = LibraryGrid::columns(width - 2 * LibraryGrid::sidePadding);
  if (next == columns_) return;
  columns_ = next;
  // History lines are one entry each, whatever the width.
  if (shown.section == BrowserCollectionSection::history) return;
  // Not while allocating: the list is laid out again on the next turn.
  Glib::signal_idle().connect_once(sigc::track_obj([this] { rebuild(); }, *this));
}

double BrowserLibraryContent::settledOffset(const std::string& itemID) const {
  const auto found = offsets.find(itemID);
  return found == offsets.end() ? 0 : found->second;
}

// Waits for the main loop to be idle. Tracking this object drops the call if the view is destroyed
// first; an empty action is ignored.
void BrowserLibraryContent::later(std::function<void()> action) {
  if (!action) return;
  Glib::signal_idle().connect_once(sigc::track_obj([action = std::move(action)] { action(); }, *this));
}

// The closures hold copies, not references to the item, because the lists may have been replaced
// by the time they run. Folders get no edit or icon action.
TalvoLibraryRowActions BrowserLibraryContent::rowActions(const BookmarkListItem& item) {
  TalvoLibraryRowActions row;
  if (item.isFolder()) {
    const auto folder = item.folder();
    row.open = [this, folder] { later([this, folder] { actions.openFolder(folder); }); };
    row.remove = [this, id = folder.id] { later([this, id] { actions.deleteBookmarkFolder(id); }); };
    return row;
  }
  const auto bookmark = item.bookmark();
  row.open = [this, url = bookmark.url] { later([this, url] { actions.openURL(url); }); };
  row.iconOpen = [this, url = bookmark.url] { later([this, url] { actions.openURLInNewTab(url); }); };
  // Not deferred: opening the editor adds an overlay and leaves the rows in place.
  row.edit = [this, bookmark] { editBookmark(bookmark); };
  row.remove = [this, id = bookmark.id] { later([this, id] { actions.deleteBookmark(id); }); };
  return row;
}

TalvoLibraryRowActions BrowserLibraryContent::rowActions(const ostrel::BrowserHistoryEntry& entry) {
  TalvoLibraryRowActions row;
  row.open = [this, url = entry.url] { later([this, url] { actions.openURL(url); }); };
  row.remove = [this, id = entry.id] { later([this, id] { actions.deleteHistoryEntry(id); }); };
  return row;
}

std::optional<foundation::UUID> BrowserLibraryContent::createTopLevelFolder(const std::string& title) {
  // The new folder goes to the top level even while another folder is open. The call is direct
  // because the editor needs the returned id; nullopt means no folder was made.
  return actions.createBookmarkFolder(title, std::nullopt);
}

void BrowserLibraryContent::saveBookmark(const foundation::UUID& id, const std::string& title,
                                         const std::optional<foundation::UUID>& folder) {
  actions.updateBookmark(id, title, folder);
}

// The editor's own button is on the stack: it goes on the next turn.
void BrowserLibraryContent::dismissEditor() {
  later([this] { closeEditor(); });
}

void BrowserLibraryContent::editBookmark(const ostrel::BrowserBookmark& bookmark) {
  // Only one editor exists at a time, so an open one is replaced.
  closeEditor();
  editor_ =
      std::make_unique<BookmarkEditorView>(bookmark, shown.bookmarkFolders, static_cast<BookmarkEditorOwner&>(*this));
  layers.add_overlay(*editor_);
  // Keeps the pointer from reaching the rows under the editor until closeEditor() turns it back
  // on.
  body.set_can_target(false);
}

void BrowserLibraryContent::closeEditor() {
  // A close queued by dismissEditor() can find the editor already gone.
  if (!editor_) return;
  layers.remove_overlay(*editor_);
  editor_.reset();
  body.set_can_target(true);
}

// Takes one layer per press: the new folder prompt first, then the editor. True tells the caller
// that the key was used here.
bool BrowserLibraryContent::handleEscape() {
  if (!editor_) return false;
  if (editor_->isCreatingFolder())
    editor_->cancelNewFolderPrompt();
  else
    editor_->pressCancel();
  return true;
}
