/*
 * Shows download records in a GTK list whose row widgets are reused from item to item. update()
 * matches new records to the listed ones by id, keeps their items, splices the store only where
 * the order differs, and signals changed items so that the rows showing them refresh. The vectors
 * records, files and items run in parallel by index and have to be replaced together. Clicks and
 * menu choices go from a row to the content, which passes the work on to inputs. Delete questions
 * and error messages share a single alert.
 */
#include "downloads/list/BrowserDownloadsContent.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "app/icons/SystemSymbol.h"
#include "app/style/Accessibility.h"
#include "downloads/list/DownloadListStyle.h"
#include "downloads/list/DownloadOpenRoute.h"
#include "downloads/list/DownloadRowText.h"
#include "downloads/list/DownloadTimeLeft.h"
#include "language/AppLanguage.h"
#include "language/ByteCountText.h"
#include "palvik/Tooltip.h"

namespace {

constexpr int listSidePadding = 24;
constexpr int rowVerticalPadding = 7;
constexpr int rowSpacing = 12;
constexpr int iconSize = 22;
constexpr int unbuiltRowHeight = 64;
constexpr const char* rowNamePrefix = "downloads.desktop.row.";
// Prefix of the menu's action names, as in "row.delete". The group inserted into the row and the
// entries made in buildMenu must use the same one.
constexpr const char* menuGroup = "row";
constexpr int alertWidth = 380;
constexpr int alertMargin = 18;

// What a row needs to show a download. It is kept in the list item, so a row bound again while
// scrolling does not have to ask for the file.
struct RowValues {
  ostrel::BrowserDownloadRecord record;
  std::optional<foundation::URL> file;
  std::optional<std::int64_t> secondsLeft;
};

void setAccessibleValueText(Gtk::Widget& widget, const std::string& text) {
  // The -1 ends GTK's variable argument list.
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT, text.c_str(), -1);
}

void showButton(Gtk::Button& button, bool visible, const std::string& tooltip) {
  if (visible) palvik::setTooltip(button, tooltip);
  button.set_visible(visible);
}

// The label names the action and the value text names the file, so assistive tools can tell the
// same button in different rows apart.
void showIconButton(Gtk::Button& button, bool visible, const std::string& key, const std::string& fileName) {
  const std::string text = AppLanguage::localized(key);
  showButton(button, visible, text);
  setAccessibleLabel(button, text);
  setAccessibleValueText(button, fileName);
}

} // namespace

// A GObject, so that it can sit in the list store. update() compares these by pointer, so a
// download has to keep its item for as long as it is listed.
class DownloadRowItem : public Glib::Object {
public:
  static Glib::RefPtr<DownloadRowItem> create(RowValues values) {
    // Takes over the reference the new object was created with and adds none, so the last RefPtr
    // to go frees the item.
    return Glib::make_refptr_for_instance<DownloadRowItem>(new DownloadRowItem(std::move(values)));
  }
  RowValues values;
  // The values changed in place; the row showing the item, if any, follows.
  sigc::signal<void()> changed;

protected:
  explicit DownloadRowItem(RowValues given) : Glib::ObjectBase(typeid(DownloadRowItem)), values(std::move(given)) {}
};

// Row ------------------------------------------------------------------------

DownloadRowView::DownloadRowView(BrowserDownloadsContent& owner_)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, rowSpacing), owner(owner_) {
  set_margin_top(rowVerticalPadding);
  set_margin_bottom(rowVerticalPadding);
  // The list makes rows for a couple of hundred records around the ones in view,
  // maps them all at first and measures them all: until it is in view after a
  // layout, a row is an empty box of a usual row's height.
  set_size_request(-1, unbuiltRowHeight);
  gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, "", -1);

  // The children are only set up here. They join the row in ensureBuilt, which keeps rows that
  // never come into view cheap.
  showSymbol(icon, SystemSymbol::document, iconSize);
  icon.add_css_class("talvo-downloads-icon");
  icon.set_valign(Gtk::Align::CENTER);
  // The icon is set to the document symbol for every download and tells nothing about this one, so
  // assistive tools pass over it.
  gtk_accessible_update_state(GTK_ACCESSIBLE(icon.gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);

  details.set_hexpand(true);
  details.set_valign(Gtk::Align::CENTER);
  for (auto* label : {&name, &source, &status}) {
    label->set_xalign(0);
    details.append(*label);
  }
  name.set_name("downloads.desktop.name");
  name.add_css_class("talvo-downloads-name");
  name.set_single_line_mode(true);
  name.set_ellipsize(Pango::EllipsizeMode::MIDDLE);
  source.add_css_class("talvo-downloads-caption");
  source.set_single_line_mode(true);
  source.set_ellipsize(Pango::EllipsizeMode::END);
  status.set_name("downloads.desktop.status");
  status.add_css_class("talvo-downloads-caption");
  status.set_wrap(true);
  progress.set_name("downloads.desktop.progress");
  details.append(progress);

  pause.set_name("downloads.desktop.pause");
  primary.set_name("downloads.desktop.primary");
  shareButton_.set_name("downloads.desktop.share");
  remove.set_name("downloads.desktop.delete");
  showSymbol(shareButton_, SystemSymbol::share);
  showSymbol(remove, SystemSymbol::trash);
  for (auto* button : {&pause, &primary, &shareButton_, &remove}) {
    button->add_css_class("flat");
    button->set_valign(Gtk::Align::CENTER);
    // Shown once their texts are set.
    button->set_visible(false);
  }
  // Each handler works on copies: what it calls may update the list, and this row with it.
  pause.signal_clicked().connect([this] {
    if (!bound) return;
    const auto id = bound->id;
    owner.inputs.togglePause(id);
  });
  primary.signal_clicked().connect([this] {
    if (!bound) return;
    const auto record = *bound;
    owner.performPrimaryAction(record);
  });
  // Needs no check of bound: show() clears file when the row is released, and shareDownload
  // ignores an empty file.
  shareButton_.signal_clicked().connect([this] {
    const auto shared = file;
    owner.shareDownload(shared);
  });
  remove.signal_clicked().connect([this] {
    if (!bound) return;
    const auto record = *bound;
    owner.requestDelete(record);
  });

  menuActions = Gio::SimpleActionGroup::create();
  // Made once per row and kept for its lifetime. The names must match those in menuItems and the
  // branches of activateMenuItem.
  for (const char* action : {"primary", "pause", "share", "delete"}) {
    menuActions->add_action(action, [this, action = std::string(action)] { activateMenuItem(action); });
  }
  insert_action_group(menuGroup, menuActions);
  auto secondary = Gtk::GestureClick::create();
  secondary->set_button(GDK_BUTTON_SECONDARY);
  secondary->signal_pressed().connect([this](int, double x, double y) { popupMenu(x, y); });
  add_controller(secondary);
}

void DownloadRowView::on_map() {
  Gtk::Box::on_map();
  // A row that is built or already waiting must not connect a second handler, since only one id is
  // kept in laidOut.
  if (built || layoutClock) return;
  // Connected after the window's own handler: it runs once the list has placed
  // its rows, and building makes the frame lay out again before it paints.
  layoutClock = get_frame_clock();
  if (!layoutClock) return;
  // The handler holds a bare pointer to the row, so it has to be disconnected on unmapping and in
  // the destructor. It disconnects itself first and so runs once per wait.
  laidOut = g_signal_connect_swapped(layoutClock->gobj(), "layout", G_CALLBACK(+[](DownloadRowView* row) {
                                       row->stopWaitingForLayout();
                                       // Rows the list placed out of view were unmapped by now.
                                       if (row->get_mapped()) row->ensureBuilt();
                                     }),
                                     this);
  // A row mapped while the list lays out joins the next round of this frame's layout.
  layoutClock->request_phase(Gdk::FrameClock::Phase::LAYOUT);
}

void DownloadRowView::on_unmap() {
  // A row unmapped before its layout came is left unbuilt; the next mapping starts a new wait.
  stopWaitingForLayout();
  Gtk::Box::on_unmap();
}

void DownloadRowView::stopWaitingForLayout() {
  // layoutClock doubles as the mark that a handler is connected. Clearing it below makes a
  // repeated call do nothing, which the destructor relies on.
  if (layoutClock) g_signal_handler_disconnect(layoutClock->gobj(), laidOut);
  layoutClock.reset();
  laidOut = 0;
}

void DownloadRowView::ensureBuilt() {
  // Building happens once. A row keeps its children when it is handed to other items later.
  if (built) return;
  built = true;
  // Drops the fixed height of the empty box so that the real content decides the size.
  set_size_request(-1, -1);
  append(icon);
  append(details);
  for (auto* button : {&pause, &primary, &shareButton_, &remove}) append(*button);
  // Until now bind has only stored the values; this is their first showing.
  if (bound) showValues();
}

DownloadRowView::~DownloadRowView() {
  stopWaitingForLayout();
  shownChanged.reset();
  // The popover was attached with set_parent, and GTK wants such a child unparented before its
  // parent is destroyed.
  if (menu) menu->unparent();
}

// The old connection goes first, so an item this row no longer shows cannot change it. A null item
// releases the row; otherwise the current values are shown at once and later ones through the
// item's signal.
void DownloadRowView::show(const Glib::RefPtr<DownloadRowItem>& item) {
  shownChanged.reset();
  shown = item;
  if (!shown) {
    // Let go of the record: a click on a row between two items does nothing.
    bound.reset();
    file.reset();
    if (menu) menu->popdown();
    return;
  }
  // The row is a trackable: the slot goes with it, and with the item's signal.
  shownChanged = shown->changed.connect(sigc::mem_fun(*this, &DownloadRowView::showItemValues));
  showItemValues();
}

void DownloadRowView::showItemValues() {
  if (shown) bind(shown->values.record, shown->values.file, shown->values.secondsLeft);
}

// Stores the values even when the row is still an empty box; they reach the widgets only if it is
// built, else ensureBuilt shows them later.
void DownloadRowView::bind(const ostrel::BrowserDownloadRecord& record, const std::optional<foundation::URL>& local,
                           std::optional<std::int64_t> timeLeft) {
  bound = record;
  file = local;
  secondsLeft = timeLeft;
  const Glib::ustring rowName = rowNamePrefix + record.id.uuidString();
  // A new name restyles the row and everything in it.
  if (get_name() != rowName) set_name(rowName);
  if (built) showValues();
}

void DownloadRowView::showValues() {
  using namespace downloadrows;
  // Needs bound to be set. Both callers see to that: bind fills it just before, and ensureBuilt
  // checks it.
  const auto& record = *bound;
  const bool available = file.has_value();
  const std::string tag = AppLanguage::currentTag();
  // Holds what the texts, buttons and menu below depend on. Progress and time left are kept out of
  // it, so a plain progress tick changes only the status line and the bar and returns before the
  // costlier part.
  Look next{record.id, record.fileName, record.sourceURL, record.status, available, tag};
  const bool sameLook = look == next;
  status.set_text(statusText(record, available, tag, secondsLeft));
  const bool running = isRunningStatus(record.status);
  if (running) {
    // The bar takes fractions from 0 to 1; a progress of 1.2 would show as 1.0.
    progress.set_fraction(std::clamp(record.progress, 0.0, 1.0));
    setAccessibleValueText(progress, percentText(record.progress, tag));
  }
  if (sameLook) return;

  look = std::move(next);
  name.set_text(record.fileName);
  source.set_text(sourceLabel(record, tag));
  progress.set_visible(running);
  if (running) {
    setAccessibleLabel(progress, AppLanguage::localized("collection.downloadProgress"));
    const bool paused = record.status == ostrel::BrowserDownloadStatus::paused;
    const Glib::ustring icon = std::string(themeIconName(paused ? SystemSymbol::play : SystemSymbol::pause));
    if (pause.get_icon_name() != icon) pause.set_icon_name(icon);
    showIconButton(pause, true, paused ? "collection.resumeDownload" : "collection.pauseDownload", record.fileName);
  } else {
    pause.set_visible(false);
  }
  // Pause and primary share a place: a running download shows the pause button, any other the
  // primary one.
  if (!running) {
    const std::string title = AppLanguage::localized(primaryTitleKey(record.status));
    primary.set_label(title);
    setAccessibleValueText(primary, record.fileName);
    primary.set_sensitive(canPerformPrimaryAction(record, available));
  }
  // Has to follow set_label, because the tooltip repeats the button's current label.
  showButton(primary, !running, primary.get_label());
  shareButton_.set_sensitive(canShare(record, available));
  showIconButton(shareButton_, true, "collection.share", record.fileName);
  showIconButton(remove, true, "common.delete", record.fileName);
  rebuildMenu();
}

// The one place that decides which entries exist and which are enabled. rebuildMenu, buildMenu and
// activateMenuItem all ask here, so they cannot disagree about the same record.
std::vector<DownloadRowView::MenuItem> DownloadRowView::menuItems() const {
  using namespace downloadrows;
  std::vector<MenuItem> items;
  if (!bound) return items;
  const bool available = file.has_value();
  // Listed for running downloads too, where the row hides its primary button;
  // canPerformPrimaryAction then decides whether the entry is enabled.
  items.push_back({"primary", std::string(primaryTitleKey(bound->status)), canPerformPrimaryAction(*bound, available)});
  if (isRunningStatus(bound->status)) {
    const bool paused = bound->status == ostrel::BrowserDownloadStatus::paused;
    items.push_back({"pause", paused ? "collection.resumeDownload" : "collection.pauseDownload", true});
  }
  items.push_back({"share", "collection.share", canShare(*bound, available)});
  items.push_back({"delete", "common.delete", true});
  return items;
}

// An entry that is not listed keeps its action's last state, as "pause" does once a download has
// ended. activateMenuItem looks the item up again, so such an action does nothing.
void DownloadRowView::rebuildMenu() {
  // Only the actions' states here: the menu's widgets are made when it opens.
  for (const auto& item : menuItems())
    if (auto action = std::dynamic_pointer_cast<Gio::SimpleAction>(menuActions->lookup_action(item.action)))
      action->set_enabled(item.enabled);
}

void DownloadRowView::buildMenu() {
  // A fresh model for each opening picks up the current language and status, while the popover
  // itself is made once and reused.
  auto model = Gio::Menu::create();
  auto actionsSection = Gio::Menu::create();
  auto deleteSection = Gio::Menu::create();
  for (const auto& item : menuItems()) {
    auto entry =
        Gio::MenuItem::create(AppLanguage::localized(item.titleKey), std::string(menuGroup) + "." + item.action);
    (item.action == "delete" ? deleteSection : actionsSection)->append_item(entry);
    if (auto action = std::dynamic_pointer_cast<Gio::SimpleAction>(menuActions->lookup_action(item.action)))
      action->set_enabled(item.enabled);
  }
  model->append_section(actionsSection);
  // Delete gets its own section, which GTK sets apart from the other entries.
  model->append_section(deleteSection);
  if (!menu) {
    menu = std::make_unique<Gtk::PopoverMenu>();
    menu->set_parent(*this);
    menu->set_has_arrow(false);
  }
  menu->set_menu_model(model);
}

void DownloadRowView::activateMenuItem(const std::string& action) {
  if (!bound) return;
  // Worked out again instead of relying on the open menu: if a download ends while its menu shows
  // "pause", the entry is no longer listed and choosing it does nothing.
  const auto items = menuItems();
  const auto item =
      std::find_if(items.begin(), items.end(), [&](const MenuItem& each) { return each.action == action; });
  if (item == items.end() || !item->enabled) return;
  const auto record = *bound;
  const auto shared = file;
  if (action == "primary")
    owner.performPrimaryAction(record);
  else if (action == "pause")
    owner.inputs.togglePause(record.id);
  else if (action == "share")
    owner.shareDownload(shared);
  else if (action == "delete")
    owner.requestDelete(record);
}

void DownloadRowView::popupMenu(double x, double y) {
  if (!bound) return;
  buildMenu();
  // A rectangle of one pixel at the click, in the row's own coordinates because the row is the
  // menu's parent.
  menu->set_pointing_to(Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), 1, 1));
  menu->popup();
}

// List -----------------------------------------------------------------------

BrowserDownloadsContent::BrowserDownloadsContent(std::vector<ostrel::BrowserDownloadRecord> downloads,
                                                 BrowserDownloadsContentOwner& actions)
    : Gtk::Box(Gtk::Orientation::VERTICAL, rowSpacing), inputs(actions) {
  installDownloadListStyle();
  set_name("downloads.content");
  set_hexpand(true);
  set_vexpand(true);
  // Must come before update, which splices into the store made here.
  build();
  update(std::move(downloads));
  applyTexts();
  // A row's look includes the language tag, so the signal sent to each item makes its row renew
  // all its texts, not just the status line. The items and the store stay as they are.
  languageChanged = AppLanguage::signalChanged().connect([this] {
    applyTexts();
    // Status words and sizes follow the language: the shown rows take them in place.
    for (const auto& item : items) item->changed.emit();
  });
}

BrowserDownloadsContent::~BrowserDownloadsContent() {
  // The handler captures this, so it is disconnected before the rest is taken down.
  languageChanged.reset();
  closeAlert();
  // Sent last but still inside the destructor body, while the members exist.
  gone.emit();
}

void BrowserDownloadsContent::build() {
  set_margin_start(listSidePadding);
  set_margin_end(listSidePadding);
  store = Gio::ListStore<Glib::Object>::create();
  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    // Rows are worked through their buttons and menu, so the list itself neither activates nor
    // selects them.
    item->set_activatable(false);
    item->set_selectable(false);
    item->set_child(*Gtk::make_managed<DownloadRowView>(*this));
  });
  // The list hands a row widget from item to item as it scrolls and as the
  // store changes: the row follows only the item it is bound to now.
  factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    if (auto* view = dynamic_cast<DownloadRowView*>(item->get_child()))
      view->show(std::dynamic_pointer_cast<DownloadRowItem>(item->get_item()));
  });
  factory->signal_unbind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    // The empty item makes the row drop its record, its file and its signal connection until it is
    // bound again.
    if (auto* view = dynamic_cast<DownloadRowView*>(item->get_child())) view->show({});
  });
  list.set_name("downloads.list");
  list.add_css_class("talvo-downloads-list");
  list.set_factory(factory);
  list.set_model(Gtk::NoSelection::create(store));
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller.set_vexpand(true);
  scroller.set_child(list);
  append(scroller);

  emptyNotice.set_name("downloads.empty");
  emptyNotice.add_css_class("talvo-downloads-empty");
  emptyNotice.set_justify(Gtk::Justification::CENTER);
  emptyNotice.set_wrap(true);
  emptyNotice.set_vexpand(true);
  emptyNotice.set_hexpand(true);
  append(emptyNotice);
}

void BrowserDownloadsContent::applyTexts() {
  emptyNotice.set_text(AppLanguage::localized("collection.downloadsEmpty"));
}

void BrowserDownloadsContent::refreshEmptiness() {
  // Exactly one of the list and the notice is visible.
  const bool empty = records.empty();
  scroller.set_visible(!empty);
  emptyNotice.set_visible(empty);
}

// Replaces the shown records in three steps: match each new record to an old item by id, splice
// the part of the store where the order differs, then signal the items whose values changed. Items
// that stay are never recreated.
void BrowserDownloadsContent::update(std::vector<ostrel::BrowserDownloadRecord> downloads) {
  std::unordered_map<foundation::UUID, std::size_t> listed;
  listed.reserve(records.size());
  // Maps each id to its old index. With a repeated id, try_emplace keeps the first.
  for (std::size_t i = 0; i < records.size(); ++i) listed.try_emplace(records[i].id, i);

  // A record already listed keeps its item; the local file is asked again only for records that changed.
  std::vector<std::optional<foundation::URL>> nextFiles;
  std::vector<Glib::RefPtr<DownloadRowItem>> nextItems;
  std::vector<bool> changed;
  std::vector<std::optional<std::int64_t>> nextSecondsLeft;
  const auto now = DownloadTimeLeft::Clock::now();
  nextSecondsLeft.reserve(downloads.size());
  nextFiles.reserve(downloads.size());
  nextItems.reserve(downloads.size());
  changed.reserve(downloads.size());
  for (const auto& record : downloads) {
    // Observed for every record, changed or not, and against one shared time, so the estimates of
    // one update belong to the same moment.
    nextSecondsLeft.push_back(timeLeft.observe(record, now));
    const auto found = listed.find(record.id);
    if (found == listed.end()) {
      nextFiles.push_back(inputs.fileURL(record.id));
      nextItems.push_back(DownloadRowItem::create({record, nextFiles.back(), nextSecondsLeft.back()}));
      // A new item already carries its values, so the row reads them when it is bound and needs no
      // signal.
      changed.push_back(false);
      continue;
    }
    const std::size_t old = found->second;
    // Each item goes to one record, should an id come twice.
    listed.erase(found);
    const bool same = records[old] == record;
    nextFiles.push_back(same ? files[old] : (inputs.fileURL(record.id)));
    nextItems.push_back(items[old]);
    // The time left can change while the record stays the same, so it is compared on its own.
    changed.push_back(!same || nextFiles.back() != files[old] ||
                      items[old]->values.secondsLeft != nextSecondsLeft.back());
  }

  // The store changes only where items came, went or moved, so the list keeps its
  // scroll place and every other row its widgets.
  std::size_t prefix = 0;
  while (prefix < nextItems.size() && prefix < items.size() && nextItems[prefix] == items[prefix]) ++prefix;
  std::size_t suffix = 0;
  // Both limits leave out the prefix, so no item is counted twice. For equal lists the prefix
  // takes everything and suffix stays 0.
  while (suffix < nextItems.size() - prefix && suffix < items.size() - prefix &&
         nextItems[nextItems.size() - 1 - suffix] == items[items.size() - 1 - suffix])
    ++suffix;
  // False only when the two lists hold the same items in the same order. Comparing the sizes
  // catches a list that merely lost its tail, where prefix equals the new size.
  const bool reordered = prefix != nextItems.size() || nextItems.size() != items.size();
  // The old items stay referenced here until the store has let go of them.
  auto previous = std::exchange(items, std::move(nextItems));
  records = std::move(downloads);
  files = std::move(nextFiles);
  // Values are written before the splice, because rows bound during it read them from the items.
  // The signals wait until after it, when the rows are on their final items.
  for (std::size_t i = 0; i < items.size(); ++i)
    if (changed[i]) items[i]->values = {records[i], files[i], nextSecondsLeft[i]};
  if (reordered) {
    std::vector<Glib::RefPtr<Glib::Object>> inserted(items.begin() + static_cast<std::ptrdiff_t>(prefix),
                                                     items.end() - static_cast<std::ptrdiff_t>(suffix));
    // The number to remove comes from the old list: in the example above 4 - 1 - 2 = 1 item at
    // position 1. One splice tells the list about a single change instead of one for each item.
    store->splice(static_cast<guint>(prefix), static_cast<guint>(previous.size() - prefix - suffix), inserted);
  }
  // A tick: the rows showing these items take the new values in place.
  for (std::size_t i = 0; i < items.size(); ++i)
    if (changed[i]) items[i]->changed.emit();

  // A record that went away takes its question with it.
  if (deleteTarget_ &&
      std::none_of(records.begin(), records.end(), [&](const auto& record) { return record.id == deleteTarget_->id; }))
    cancelDelete();
  refreshEmptiness();
}

std::vector<DownloadRowView*> BrowserDownloadsContent::shownRows() const {
  std::vector<DownloadRowView*> rows;
  // A std::function so that it can call itself. The list wraps each row in widgets of its own,
  // hence the walk through the tree, which stops at a row.
  std::function<void(Gtk::Widget&)> collect = [&](Gtk::Widget& widget) {
    if (auto* row = dynamic_cast<DownloadRowView*>(&widget)) {
      // Leaves out rows the list keeps without an item, out of view or still as empty boxes.
      if (row->record() && row->get_mapped() && row->isBuilt()) rows.push_back(row);
      return;
    }
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) collect(*child);
  };
  // The cast is needed only to walk the children; the walk changes nothing.
  collect(const_cast<Gtk::ListView&>(list));
  return rows;
}

void BrowserDownloadsContent::performPrimaryAction(const ostrel::BrowserDownloadRecord& record) {
  using namespace downloadrows;
  // Asks for the file again instead of using the row's copy. update() asks only for new or changed
  // records, so the stored answer may be out of date by the time of the click.
  const auto action = primaryAction(record, inputs.fileURL(record.id));
  if (const auto* retry = std::get_if<RetryDownload>(&action)) {
    inputs.retry(retry->id, retry->address);
  } else if (std::holds_alternative<ImportedFileMissing>(action)) {
    showAlert(AppLanguage::localized("reader.importFailedTitle"),
              AppLanguage::localized("download.importedFileMissing"), false);
  } else if (const auto* open = std::get_if<OpenDownloadedFile>(&action)) {
    if (open->route == DownloadOpenRoute::readerBook)
      inputs.openReaderBook(record, open->file);
    else if (open->route == DownloadOpenRoute::game)
      inputs.openGame(open->file);
    else
      inputs.openFile(open->file);
  }
}

void BrowserDownloadsContent::shareDownload(const std::optional<foundation::URL>& file) {
  if (file) inputs.share(*file);
}

void BrowserDownloadsContent::requestDelete(const ostrel::BrowserDownloadRecord& record) {
  // Nothing is deleted yet; confirmDelete does it after the answer. A second request replaces the
  // target, and showAlert replaces the dialog.
  deleteTarget_ = record;
  showAlert(AppLanguage::localized(downloadrows::deleteTitleKey(record.status)), record.fileName, true);
}

void BrowserDownloadsContent::confirmDelete() {
  // The target is taken out and cleared before the delete runs, so an update caused by the delete
  // finds no open question to cancel. The reset is needed because a moved-from optional still
  // counts as set.
  const auto target = std::move(deleteTarget_);
  deleteTarget_.reset();
  closeAlert();
  if (target) inputs.deleteDownload(target->id);
}

void BrowserDownloadsContent::cancelDelete() {
  deleteTarget_.reset();
  closeAlert();
}

void BrowserDownloadsContent::dismissError() {
  openError_.reset();
  closeAlert();
}

void BrowserDownloadsContent::showOpenFailure() {
  showAlert(AppLanguage::localized("download.openFailedTitle"), AppLanguage::localized("download.openFailed"), false);
}

void BrowserDownloadsContent::showAlert(const std::string& title, const std::string& message, bool deleteQuestion) {
  closeAlert();
  // Only messages are kept as the open error; a delete question is tracked by deleteTarget_
  // instead.
  if (!deleteQuestion) openError_ = message;
  // The first flag turns markup off, so the title appears literally; the last one makes the dialog
  // modal. It starts without buttons because they are added below with their responses.
  alert_ = std::make_unique<Gtk::MessageDialog>(title, false,
                                                deleteQuestion ? Gtk::MessageType::QUESTION : Gtk::MessageType::ERROR,
                                                Gtk::ButtonsType::NONE, true);
  alert_->set_name(deleteQuestion ? "downloads.deleteAlert" : "downloads.errorAlert");
  // Escape and the window manager's close hide it: destroyed under its owner, it would be hidden again when gone.
  alert_->set_hide_on_close(true);
  // Room around the question and its buttons.
  alert_->set_default_size(alertWidth, -1);
  if (auto* area = alert_->get_message_area()) {
    area->set_margin_start(alertMargin);
    area->set_margin_end(alertMargin);
    area->set_margin_top(alertMargin);
    area->set_margin_bottom(alertMargin / 2);
  }
  // Outside a window the cast gives null, and the dialog opens without a parent.
  if (auto* window = dynamic_cast<Gtk::Window*>(get_root())) alert_->set_transient_for(*window);
  alert_->set_secondary_text(message);
  if (deleteQuestion) {
    alert_->add_button(AppLanguage::localized("common.cancel"), Gtk::ResponseType::CANCEL);
    auto* confirm = alert_->add_button(AppLanguage::localized("common.delete"), Gtk::ResponseType::ACCEPT);
    confirm->add_css_class("destructive-action");
  } else {
    // The response value does not matter here: for a message, the handler calls dismissError
    // whatever the answer is.
    alert_->add_button(AppLanguage::localized("common.done"), Gtk::ResponseType::CANCEL);
  }
  alert_->signal_response().connect([this, deleteQuestion](int response) {
    // The dialog is in its own handler: it goes on the next turn.
    Glib::signal_idle().connect_once(sigc::track_obj(
        [this, deleteQuestion, response] {
          // track_obj ties this call to the content: if the content is destroyed before the next
          // turn, the call is dropped. For a question, anything but ACCEPT counts as cancel,
          // closing with Escape included.
          if (!deleteQuestion)
            dismissError();
          else if (response == Gtk::ResponseType::ACCEPT)
            confirmDelete();
          else
            cancelDelete();
        },
        *this));
  });
  alert_->present();
}

void BrowserDownloadsContent::closeAlert() {
  if (!alert_) return;
  // Moving the dialog out empties alert_ at once, so a new alert can be stored while the old one
  // waits to be freed, and a second call does nothing. It continues in a shared_ptr because the
  // idle slot needs a copyable lambda.
  auto closing = std::move(alert_);
  closing->hide();
  // It may be answering right now: let go of it after this turn.
  Glib::signal_idle().connect_once([dialog = std::shared_ptr<Gtk::MessageDialog>(std::move(closing))] {});
}
