/*
 * Shows a modal sheet with two tabs over one shared list of recent books and forwards each choice
 * to the TalvoEPUBOperationOwner. select() changes the tab and the look of the top action row,
 * while rebuildRows() recreates the book rows from shownItems. The click handlers read the current
 * tab when they run, so switching tabs needs no rebuild. New items arrive through update(), which
 * leaves the tab as it is.
 */
#include "export/epub/views/TalvoEPUBOperationView.h"

#include <algorithm>

#include "app/icons/TalvoIcon.h"
#include "app/style/Accessibility.h"
#include "app/style/KeyShortcuts.h"
#include "export/epub/views/EPUBViewStyle.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"

namespace {

constexpr int rowHeight = 56;
constexpr int rowIconSize = 24;
constexpr int rowIconSpacing = 14;
constexpr int rowInset = 18;
// Equals rowInset + rowIconSize + rowIconSpacing (18 + 24 + 14), so the divider starts where the
// row's text does. Change it together with those three.
constexpr int dividerInset = 56;
constexpr int removeFrame = 52;
constexpr int removeIconSize = 22;
constexpr int closeFrame = 32;
constexpr int closeTrailing = 12;
constexpr double backdropOpacity = 0.38;

// A list row with its divider, which starts 56 in from the leading edge.
Gtk::Widget* divided(Gtk::Widget& row) {
  // The column is managed and belongs to the container it is added to. The row becomes its child,
  // so the row must not have another parent at this point.
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
  auto* divider = Gtk::make_managed<Gtk::Box>();
  divider->add_css_class("talvo-epub-divider");
  divider->set_margin_start(dividerInset);
  column->append(row);
  column->append(*divider);
  return column;
}

// The title, bar and button are members of the view; only the box that stacks them is created
// here. The bar shows as an underline once select() gives it the "selected" class.
void makeTab(Gtk::Button& button, Gtk::Label& title, Gtk::Box& bar, const char* name) {
  button.set_name(name);
  button.add_css_class("talvo-epub-plain");
  button.set_hexpand(true);
  // The size callback adds the same headerHeight to the card's height, so the tabs and that sum
  // have to stay in step.
  button.set_size_request(-1, TalvoEPUBOperationView::headerHeight);
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
  content->set_valign(Gtk::Align::CENTER);
  title.add_css_class("talvo-epub-tab-title");
  bar.add_css_class("talvo-epub-tab-bar");
  bar.set_margin_start(16);
  bar.set_margin_end(16);
  content->append(title);
  content->append(bar);
  button.set_child(*content);
}

} // namespace

TalvoEPUBOperationView::TalvoEPUBOperationView(std::vector<TalvoEPUBRecentItem> items,
                                               TalvoEPUBOperationOwner& operationActions)
    : Glib::ObjectBase("TalvoEPUBOperationView"), shownItems(std::move(items)), actions(operationActions) {
  epubviews::installStyle(Gdk::Display::get_default());
  set_name("epub.operation");
  set_hexpand(true);
  set_vexpand(true);
  setAccessibleModal(*this, true);

  makeTab(saveTab, saveTitle, saveBar, "epub.operation.saveTab");
  makeTab(openTab, openTitle, openBar, "epub.operation.openTab");
  saveTab.signal_clicked().connect([this] { select(Tab::save); });
  openTab.signal_clicked().connect([this] { select(Tab::open); });
  closeIcon = std::make_unique<TalvoIcon>(TalvoIconAsset::close, 16);
  close.set_child(*closeIcon);
  close.set_name("epub.operation.close");
  close.add_css_class("talvo-epub-plain");
  close.set_size_request(closeFrame, closeFrame);
  close.set_valign(Gtk::Align::CENTER);
  close.set_margin_start(8);
  close.set_margin_end(closeTrailing);
  close.signal_clicked().connect([this] { actions.dismissOperation(); });
  header.append(saveTab);
  header.append(openTab);
  header.append(close);
  card.append(header);
  auto* divider = Gtk::make_managed<Gtk::Box>();
  divider->add_css_class("talvo-epub-divider");
  card.append(*divider);

  actionIcon = std::make_unique<TalvoIcon>(TalvoIconAsset::plus, rowIconSize);
  auto* actionContent = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, rowIconSpacing);
  actionContent->append(*actionIcon);
  actionText.add_css_class("talvo-epub-row-text");
  actionText.set_xalign(0);
  actionContent->append(actionText);
  actionContent->set_margin_start(rowInset);
  actionContent->set_margin_end(rowInset);
  action.set_child(*actionContent);
  action.add_css_class("talvo-epub-plain");
  action.set_size_request(-1, rowHeight);
  action.signal_clicked().connect([this] {
    // Decided when tapped, from the tab shown then.
    if (tab == Tab::save)
      actions.createNew();
    else if (actions.offersPicker())
      actions.openPicker();
  });
  // Rows never scroll sideways, so long titles have to be ellipsized; a vertical scroll bar
  // appears only when the rows exceed the list's height.
  list.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  list.set_child(rows);
  card.append(list);
  card.add_css_class("talvo-epub-card");
  card.set_overflow(Gtk::Overflow::HIDDEN);

  panelLayer = std::make_unique<PanelLayer>(
      card,
      [this](int width, int height) {
        const int cardWidth = std::max(0, std::min(cardMaximumWidth, width - 2 * cardEdgeMargin));
        // The list height follows from the number of books and the window height, and is worked
        // out again at each sizing. This is why update() only has to queue a resize.
        const int listHeight = epubOperationListHeight(shownItems.size(), height);
        list.set_size_request(-1, listHeight);
        // The 1 is the divider below the header. With a list of 168 the card wants 58 + 1 + 168 =
        // 227; a window 250 high caps it at 250 - 48 = 202.
        return PanelSize{cardWidth, std::min(std::max(0, height - 2 * cardEdgeMargin), headerHeight + 1 + listHeight)};
      },
      palvik::Rgba{0, 0, 0, backdropOpacity});
  // Kept in a member because backdropGestureForTesting() hands it out.
  backdropTap = Gtk::GestureClick::create();
  backdropTap->signal_released().connect([this](int, double x, double y) {
    // Here a tap outside the card closes the sheet, whereas on the form cards it only moves the
    // focus.
    if (!panelLayer->isOnPanel(x, y)) actions.dismissOperation();
  });
  panelLayer->add_controller(backdropTap);
  append(*panelLayer);
  dismissOnEscape(*this, [this] { actions.dismissOperation(); });

  // The first rebuildRows() puts the action button into the list; select() then gives it its icon,
  // name, sensitivity and text, and marks the starting tab.
  rebuildRows();
  select(Tab::save);
  // Both calls are needed: applyTexts() covers the lasting widgets, while the texts of the book
  // rows are set only as rebuildRows() creates them.
  languageChanged = AppLanguage::signalChanged().connect([this] {
    applyTexts();
    rebuildRows();
  });
}

// Defined here because the header only forward-declares TalvoIcon, and the unique_ptr members need
// the complete type to delete it.
TalvoEPUBOperationView::~TalvoEPUBOperationView() = default;

void TalvoEPUBOperationView::update(std::vector<TalvoEPUBRecentItem> items) {
  shownItems = std::move(items);
  rebuildRows();
  // The list height depends on the item count, so the size callback has to run again after a
  // change.
  queue_resize();
}

// Leaves the book rows alone, since their handlers look at tab on each click. tab is set first
// because applyTexts(), called last, picks the action row's text from it.
void TalvoEPUBOperationView::select(Tab selected) {
  tab = selected;
  setAccessibleSelected(saveTab, tab == Tab::save);
  setAccessibleSelected(openTab, tab == Tab::open);
  if (tab == Tab::save) {
    saveBar.add_css_class("selected");
    openBar.remove_css_class("selected");
  } else {
    openBar.add_css_class("selected");
    saveBar.remove_css_class("selected");
  }
  actionIcon->setAsset(tab == Tab::save ? TalvoIconAsset::plus : TalvoIconAsset::folderCopy);
  action.set_name(tab == Tab::save ? "epub.operation.new" : "epub.operation.openPicker");
  // On the save tab the owner is not asked at all. The picker's availability is read only here, so
  // a change while the open tab is showing does not appear until a tab is selected again.
  action.set_sensitive(tab == Tab::save || actions.offersPicker());
  applyTexts();
}

void TalvoEPUBOperationView::applyTexts() {
  saveTitle.set_text(AppLanguage::localized("epub.saveTab"));
  openTitle.set_text(AppLanguage::localized("epub.openTab"));
  setAccessibleLabel(close, AppLanguage::localized("common.close"));
  palvik::setTooltip(close, AppLanguage::localized("common.close"));
  actionText.set_text(AppLanguage::localized(tab == Tab::save ? "epub.newOrPicker" : "epub.openFile"));
}

// The action button is a member with a lasting click handler, so it is taken out of its old column
// before the columns are removed. On the first run it has no parent, the cast yields null and
// nothing is detached.
void TalvoEPUBOperationView::rebuildRows() {
  // The action row is kept; everything else is made afresh.
  if (auto* parent = dynamic_cast<Gtk::Box*>(action.get_parent())) parent->remove(action);
  while (auto* child = rows.get_first_child()) rows.remove(*child);
  // Only the button survives; its column and divider are new each time. It goes in first, so it
  // stays above the books.
  rows.append(*divided(action));
  for (const auto& item : shownItems) {
    auto* row = Gtk::make_managed<Gtk::Button>();
    // The book's id gives each row its own widget name, even when two books share a title.
    row->set_name("epub.operation.recent." + item.book.id.uuidString());
    row->add_css_class("talvo-epub-plain");
    row->set_hexpand(true);
    row->set_size_request(-1, rowHeight);
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, rowIconSpacing);
    content->set_margin_start(rowInset);
    content->set_margin_end(8);
    auto* text = Gtk::make_managed<Gtk::Label>(AppLanguage::localized("epub.recentRow", item.book.title, item.size));
    text->add_css_class("talvo-epub-row-text");
    text->set_xalign(0);
    text->set_ellipsize(Pango::EllipsizeMode::END);
    text->set_single_line_mode(true);
    text->set_hexpand(true);
    content->append(*Gtk::make_managed<TalvoIcon>(TalvoIconAsset::book, rowIconSize));
    content->append(*text);
    row->set_child(*content);
    // The handlers capture their own copy, because item refers into shownItems, which update()
    // replaces.
    const ReaderBook book = item.book;
    row->signal_clicked().connect([this, book] {
      // One set of rows serves both tabs: the same click appends the page on the save tab and
      // opens the book on the open tab.
      if (tab == Tab::save)
        actions.appendToBook(book);
      else
        actions.openBook(book);
    });

    // A sibling of the row button, not a child of it, so a click here does not also count as
    // choosing the book. The row expands and this one keeps its 52 pixel frame.
    auto* remove = Gtk::make_managed<Gtk::Button>();
    remove->set_name("epub.operation.remove." + item.book.id.uuidString());
    remove->add_css_class("talvo-epub-plain");
    remove->set_size_request(removeFrame, removeFrame);
    // Centred: an icon draws at the size it is given, and the button's frame is larger.
    auto* removeIcon = Gtk::make_managed<TalvoIcon>(TalvoIconAsset::delete_, removeIconSize);
    removeIcon->set_halign(Gtk::Align::CENTER);
    removeIcon->set_valign(Gtk::Align::CENTER);
    remove->set_child(*removeIcon);
    // The button shows only an icon, so screen readers need a label set explicitly.
    setAccessibleLabel(*remove, AppLanguage::localized("epub.removeRecent"));
    palvik::setTooltip(*remove, AppLanguage::localized("epub.removeRecent"));
    remove->signal_clicked().connect([this, book] { actions.removeRecent(book); });

    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
    line->append(*row);
    line->append(*remove);
    rows.append(*divided(*line));
  }
}
