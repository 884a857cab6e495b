/*
 * Builds the home page's widgets once and then keeps them in step with a small set of state
 * fields. Changes to the stored lists, the language, the text scale or the sponsored answer lead
 * to refresh(), which composes the tiles again and rebuilds the grid when they differ. Taps set
 * showingAll, editorRequest, context or sharePayload and then run syncPresentations(), which
 * creates or removes the covering views to match, tells the host when the modal state turns, and
 * ends in refresh(). Edits are written to the stored lists first, so that closing refresh() reads
 * them back.
 */
#include "home/TalvoHomeView.h"

#include <sigc++/adaptors/track_obj.h>

#include "app/compat/TextSize.h"
#include "app/icons/TalvoIcon.h"
#include "app/style/Accessibility.h"
#include "foundation/Calendar.h"
#include "foundation/Date.h"
#include "home/AllShortcutsView.h"
#include "home/HomeGrid.h"
#include "home/HomeShortcutCatalog.h"
#include "home/HomeStyle.h"
#include "home/ShortcutContextMenu.h"
#include "home/ShortcutEditorView.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"
#include "runtime/MainLoop.h"
#include "runtime/UserDefaults.h"

namespace {

// A widget taken off the screen from one of its own handlers goes once they return.
template <typename Widget>
void retireLater(std::unique_ptr<Widget> widget) {
  // Deleting at once would destroy the widget, and the callbacks it holds, while one of them is
  // still running. The caller must already have taken the widget out of its parent; from here the
  // posted task is its sole owner.
  if (widget) runtime::postToMainLoop([retired = widget.release()] { delete retired; });
}

// A function-local static gives callers a reference that stays valid, so the default history() and
// the private branch of catalogShortcuts() can both return or bind it without a copy.
const std::vector<ostrel::BrowserHistoryEntry>& noHistory() {
  static const std::vector<ostrel::BrowserHistoryEntry> empty;
  return empty;
}

} // namespace

const std::vector<ostrel::BrowserHistoryEntry>& TalvoHomeViewOwner::history() { return noHistory(); }

// Null means no card: build() then appends nothing below the grid.
std::unique_ptr<Gtk::Widget> TalvoHomeViewOwner::makeBookshelfCard(std::function<double()>) { return nullptr; }

// Runs `closed` before returning. sharePresented() copes with that because the payload is set and
// reported before share() is called.
void TalvoHomeViewOwner::share(const std::string&, std::function<void()> closed) { closed(); }

std::string TalvoHomeViewOwner::languageTag() { return AppLanguage::currentTag(); }

// The order counts: build() makes the widgets that the signal handlers, applyTexts() and refresh()
// touch, and the grid is filled before the sponsored shortcuts are asked for, so the tiles do not
// wait for that answer.
TalvoHomeView::TalvoHomeView(TalvoHomeViewOwner& owner, TalvoHomeViewInputs in)
    : Gtk::Box(Gtk::Orientation::VERTICAL), actions(owner), inputs(std::move(in)) {
  installHomeStyle(Gdk::Display::get_default());
  build();
  auto& stored = defaults();
  connections.add(stored.signalChanged(HomeShortcutStorage::customShortcutsKey).connect([this] { refresh(); }));
  connections.add(stored.signalChanged(HomeShortcutStorage::hiddenShortcutsKey).connect([this] { refresh(); }));
  connections.add(AppLanguage::signalChanged().connect([this] {
    applyTexts();
    // Clears the sponsored list before asking again, so the refresh() that follows drops the old
    // language's tiles at once instead of leaving them until the new answer comes.
    refreshSponsored();
    refresh();
  }));
  // The font resolution carries the text scale, which decides accessibility() and with it the tile
  // layout. The settings object is null when there is no default display.
  if (auto settings = Gtk::Settings::get_default())
    connections.add(settings->property_gtk_xft_dpi().signal_changed().connect([this] { refresh(); }));
  applyTexts();
  refresh();
  refreshSponsored();
  // The host hears the state the page comes up with.
  actions.modalPresentationChanged(isModalPresented());
}

TalvoHomeView::~TalvoHomeView() {
  // Ends the guard first, then the signal connections, so a late sponsored or share answer does
  // not reach a page that is being taken apart.
  lifetime.end();
  connections.reset();
  // These views belong to unique_ptr members while GTK holds them as children. Each is taken out
  // of its parent before it is destroyed, so the parent is not left pointing at a dead child.
  if (contextView) area.remove_overlay(*contextView);
  if (editorView) area.remove_overlay(*editorView);
  contextView.reset();
  editorView.reset();
  if (allView) content.remove(*allView);
  allView.reset();
  homeScroller.unset_child();
  if (bookshelfCard) column.remove(*bookshelfCard);
  bookshelfCard.reset();
  widthColumn.reset();
}

runtime::UserDefaults& TalvoHomeView::defaults() const {
  return inputs.defaults ? *inputs.defaults : runtime::UserDefaults::standard();
}

std::string TalvoHomeView::languageTag() const { return actions.languageTag(); }

bool TalvoHomeView::accessibility() const { return isAccessibilitySize(currentDynamicTypeSize()); }

// Runs once, from the constructor. The nesting is area (overlay), content (stack), then the "home"
// page with homeScroller, widthColumn and column; the full list later joins the stack as "all".
void TalvoHomeView::build() {
  set_name("home.view");
  add_css_class("talvo-home");
  if (inputs.isPrivate) add_css_class("talvo-home-private");
  set_hexpand(true);
  set_vexpand(true);

  area.set_name("talvo.home.shortcuts");
  area.set_hexpand(true);
  area.set_vexpand(true);
  // The stack is the overlay's main child, so the editor and the action panel, added to area,
  // cover the grid and the full list alike. Tile frames are measured against area too.
  area.set_child(content);
  append(area);

  header.set_spacing(static_cast<int>(HomePageLayout::headerSpacing));
  header.set_halign(Gtk::Align::START);
  header.set_margin_bottom(static_cast<int>(HomePageLayout::headerBottomPadding));
  brand.set_name("home.brand");
  brand.add_css_class("talvo-home-brand");
  brand.set_single_line_mode(true);
  brand.set_ellipsize(Pango::EllipsizeMode::END);
  header.append(brand);
  auto* badgeRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  badgeRow->set_halign(Gtk::Align::CENTER);
  badgeRow->add_css_class("talvo-home-private-badge");
  auto* badgeIcon = Gtk::make_managed<Gtk::Image>();
  badgeIcon->set_from_icon_name("view-conceal-symbolic");
  badgeRow->append(*badgeIcon);
  badge.set_name("home.privateBadge");
  badge.add_css_class("talvo-home-private-badge");
  badgeRow->append(badge);
  // The row is a managed widget with no member of its own. update() finds it again as the parent
  // of `badge`, so the label must stay a direct child of this row.
  badgeRow->set_visible(inputs.isPrivate);
  header.append(*badgeRow);
  column.append(header);

  sectionHeader.set_spacing(static_cast<int>(HomePageLayout::sectionHeaderSpacing));
  sectionHeader.set_size_request(-1, static_cast<int>(HomePageLayout::sectionHeaderMinimumHeight));
  sectionHeader.set_margin_start(2);
  sectionHeader.set_margin_end(2);
  sectionTitle.add_css_class("talvo-home-section-title");
  sectionTitle.set_xalign(0);
  sectionTitle.set_hexpand(true);
  sectionTitle.set_ellipsize(Pango::EllipsizeMode::END);
  sectionHeader.append(sectionTitle);
  showAll.set_name("home.showAll");
  showAll.add_css_class("talvo-home-show-all");
  showAll.set_valign(Gtk::Align::CENTER);
  showAll.signal_clicked().connect([this] { showAllShortcuts(); });
  sectionHeader.append(showAll);
  column.append(sectionHeader);

  // Called back whenever the grid needs its metrics. widthColumn is made further down, so until
  // then the width counts as 0. The flag is the one the tiles were built with, which keeps columns
  // and tiles in agreement.
  grid = std::make_unique<HomeTileGrid>([this] {
    const double width = widthColumn ? widthColumn->givenWidth() : 0;
    const bool a = builtForAccessibility;
    return HomeTileGrid::Metrics{HomePageLayout::gridColumnCount(width, a), HomePageLayout::gridColumnSpacing(width),
                                 HomePageLayout::gridRowSpacing(a)};
  });
  grid->set_name("home.grid");
  grid->set_margin_top(static_cast<int>(HomePageLayout::gridTopPadding));
  column.append(*grid);
  // The card gets a function rather than a number because the width is not known yet and changes
  // with the window. The member owns the card; column merely holds it as a child.
  bookshelfCard = actions.makeBookshelfCard([this] { return widthColumn ? widthColumn->givenWidth() : 0.0; });
  if (bookshelfCard) column.append(*bookshelfCard);

  widthColumn = std::make_unique<HomeWidthColumn>(column, [](double width) {
    return HomeWidthColumn::Frame{HomePageLayout::contentMaxWidth(width), HomePageLayout::sidePadding,
                                  HomePageLayout::topPadding, HomePageLayout::bottomPadding};
  });
  homeScroller.set_name("home.content");
  homeScroller.add_css_class("talvo-home-gradient");
  // No horizontal scrolling: the content has to fit the width it is given, and just the height may
  // overflow.
  homeScroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  homeScroller.set_overlay_scrolling(false);
  homeScroller.set_child(*widthColumn);
  content.add(homeScroller, "home");
  content.set_visible_child("home");
}

// Runs at start, on a language change and after each rebuildGrid(), which makes the add button and
// its label anew without texts.
void TalvoHomeView::applyTexts() {
  brand.set_text(AppLanguage::localized("home.brand"));
  badge.set_text(AppLanguage::localized("private.browsing"));
  sectionTitle.set_text(AppLanguage::localized("home.shortcuts"));
  showAll.set_label(AppLanguage::localized("home.showAll"));
  // Both pointers are still null on the constructor's first call, which comes before the first
  // refresh().
  if (addButton) {
    setAccessibleLabel(*addButton, AppLanguage::localized("home.addShortcut"));
    palvik::setTooltip(*addButton, AppLanguage::localized("home.addShortcut"));
  }
  if (addLabel) addLabel->set_text(AppLanguage::localized("home.add"));
}

// The style class and badge change with the privacy flag alone, but refresh() runs either way
// because the host also calls this for a new history.
void TalvoHomeView::update(bool isPrivate) {
  if (isPrivate != inputs.isPrivate) {
    inputs.isPrivate = isPrivate;
    if (isPrivate)
      add_css_class("talvo-home-private");
    else
      remove_css_class("talvo-home-private");
    if (auto* row = badge.get_parent()) row->set_visible(isPrivate);
  }
  refresh();
}

// Decodes both lists from the defaults on each call and caches nothing, so an edit always starts
// from what was last written, whoever wrote it.
HomeShortcutStorage::Lists TalvoHomeView::storedLists() const {
  const auto& stored = defaults();
  return {HomeShortcutStorage::decodeShortcuts(stored.stringValue(HomeShortcutStorage::customShortcutsKey)),
          HomeShortcutStorage::decodeHiddenKeys(stored.stringValue(HomeShortcutStorage::hiddenShortcutsKey))};
}

std::vector<HomeShortcut> TalvoHomeView::catalogShortcuts() const {
  const auto lists = storedLists();
  // A private page does not ask the host for its history; its tiles are composed as if there were
  // none.
  const auto& history = inputs.isPrivate ? noHistory() : actions.history();
  const std::string tag = languageTag();
  // Takes the part before the first dash: "zh-Hans" gives "zh". Without a dash find() returns npos
  // and the whole tag is kept, so "en" stays "en".
  const std::string code = tag.substr(0, tag.find('-'));
  // The optional language is a view into `code`, which therefore has to live until this call
  // returns. An empty code is passed as no language.
  return HomeShortcutCatalog::shortcuts(
      lists.custom, history, code.empty() ? std::nullopt : std::optional<std::string_view>(code),
      foundation::Date::now(), foundation::Calendar::current(), HomeGrid::catalogLimit, lists.hidden);
}

void TalvoHomeView::refresh() {
  const auto catalog = catalogShortcuts();
  // Sponsored shortcuts are filtered against the hidden list as it is now, so hiding one takes
  // effect here without asking the store again.
  const auto next = HomeGrid::previewItems(catalog, HomeGrid::visibleSponsored(sponsored, storedLists().hidden));
  const bool a = accessibility();
  // Rebuilding replaces the tile widgets, and syncPresentations() calls this after each action, so
  // an unchanged grid is left alone. The test on addButton makes the first call build the grid
  // even when there are no items to show.
  if (next != items || a != builtForAccessibility || !addButton) {
    items = next;
    // Must be set before rebuildGrid(), since the tiles, the add label's width and the grid's
    // metrics all read it.
    builtForAccessibility = a;
    rebuildGrid();
  }
  // The full list is updated even when the grid is not: a change beyond the previewed tiles leaves
  // `items` equal but still alters the catalog.
  if (allView) allView->update(catalog, a);
}

void TalvoHomeView::rebuildGrid() {
  std::vector<std::unique_ptr<Gtk::Widget>> cells;
  for (const auto& item : items) {
    cells.push_back(std::make_unique<HomeShortcutButton>(HomeShortcutButton::Inputs{
        .item = item,
        .sizes = {HomePageLayout::tileOuterSize, HomePageLayout::tileImageSize, HomePageLayout::tileLabelWidth},
        .accessibility = builtForAccessibility,
        .coordinateSpace = &area,
        .open = [this](const std::string& text) { actions.openShortcut(text); },
        .showActions = [this](const HomeShortcutPreviewItem& tile, HomeRect frame) { presentActions(tile, frame); },
        .iconServices = inputs.iconServices,
    }));
  }
  // The add tile is made afresh with each rebuild and goes last, so it is there even when `items`
  // is empty.
  auto add = std::make_unique<Gtk::Button>();
  add->set_name("home.addShortcut");
  add->add_css_class("talvo-home-tile");
  add->set_valign(Gtk::Align::START);
  auto* stack = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, static_cast<int>(HomePageLayout::addSpacing));
  const int circleSize = static_cast<int>(HomePageLayout::addCircleSize);
  auto* circle = Gtk::make_managed<Gtk::Box>();
  circle->add_css_class("talvo-home-add-circle");
  circle->set_size_request(circleSize, circleSize);
  circle->set_halign(Gtk::Align::CENTER);
  auto* plus = Gtk::make_managed<TalvoIcon>(TalvoIconAsset::plus, static_cast<int>(HomePageLayout::addIconSize));
  plus->set_hexpand(true);
  plus->set_halign(Gtk::Align::CENTER);
  plus->set_valign(Gtk::Align::CENTER);
  circle->append(*plus);
  stack->append(*circle);
  // A managed label, owned by the widget tree under the add button. The raw member pointer lives
  // just as long as that button, so both pointers are renewed together here.
  addLabel = Gtk::make_managed<Gtk::Label>();
  addLabel->add_css_class("talvo-home-add-label");
  addLabel->set_valign(Gtk::Align::START);
  addLabel->set_ellipsize(Pango::EllipsizeMode::END);
  addLabel->set_size_request(-1, static_cast<int>(HomePageLayout::addLabelMinimumHeight));
  stack->append(homeMaxWidth(*addLabel, HomePageLayout::addLabelWidth(builtForAccessibility)));
  add->set_child(*stack);
  add->signal_clicked().connect([this] { presentEditor(std::nullopt); });
  // Taken before the move into `cells`, after which `add` is null.
  addButton = add.get();
  cells.push_back(std::move(add));
  grid->setCells(std::move(cells));
  applyTexts();
}

std::vector<HomeShortcutButton*> TalvoHomeView::tiles() const {
  std::vector<HomeShortcutButton*> tiles;
  // The add tile is a plain Gtk::Button, so the cast fails for it and it is left out.
  for (const auto& cell : grid->cells())
    if (auto* tile = dynamic_cast<HomeShortcutButton*>(cell.get())) tiles.push_back(tile);
  return tiles;
}

void TalvoHomeView::refreshSponsored() {
  sponsored.clear();
  // Numbers the requests so a late answer can be told apart. If run 1 asked for one language and a
  // switch started run 2, the answer to run 1 finds 1 != 2 and is dropped. An empty answer equals
  // the list cleared above and causes no refresh.
  const std::uint64_t run = ++sponsoredRun;
  const std::string tag = languageTag();
  const std::string code = tag.substr(0, tag.find('-'));
  auto& store = inputs.sponsoredStore ? *inputs.sponsoredStore : HomeSponsoredShortcutStore::shared();
  store.shortcuts(HomeGrid::sponsoredLanguage(code), tag, storedLists().hidden, foundation::Date::now(),
                  lifetime.guard([this, run](std::vector<HomeSponsoredShortcut> answer) {
                    // An answer for an older language is dropped.
                    if (run != sponsoredRun || answer == sponsored) return;
                    sponsored = std::move(answer);
                    refresh();
                  }));
}

void TalvoHomeView::showAllShortcuts() {
  showingAll = true;
  syncPresentations();
}

void TalvoHomeView::leaveAllShortcuts() {
  // An action panel may belong to a tile of the list being left, so it goes along with it.
  context.reset();
  showingAll = false;
  syncPresentations();
}

void TalvoHomeView::presentActions(const HomeShortcutPreviewItem& item, HomeRect anchorFrame) {
  // The new id is what makes syncPresentations() replace a panel that is already up, even for the
  // same tile.
  context = ShortcutContextPresentation{foundation::UUID::random(), item, anchorFrame};
  syncPresentations();
}

void TalvoHomeView::dismissContextMenu() {
  context.reset();
  syncPresentations();
}

void TalvoHomeView::performContextAction(ShortcutContextAction action) {
  if (!context) return;
  // Copied because the reset on the next step destroys the item held in `context`.
  const HomeShortcutPreviewItem item = context->item;
  context.reset();
  switch (action) {
  case ShortcutContextAction::edit:
    // A sponsored tile has no editable entry: choosing edit just closes the panel.
    if (!item.isSponsored) editorRequest = ShortcutEditorRequest{foundation::UUID::random(), item.shortcut};
    break;
  case ShortcutContextAction::del: {
    const auto lists = storedLists();
    saveShortcutLists(HomeShortcutStorage::removing(item.shortcut, lists.custom, lists.hidden));
    break;
  }
  case ShortcutContextAction::share:
    // Set before the sync below, so the modal state stays true while the panel gives way to the
    // share sheet, and the host hears no false in between.
    sharePayload = ShortcutSharePayload{foundation::UUID::random(), item.shortcut};
    break;
  }
  syncPresentations();
  // Comes after the sync so the host has heard of the modal state before it is asked to share. If
  // it closes at once, a second sync reports the end.
  if (action == ShortcutContextAction::share && sharePayload) sharePresented();
}

void TalvoHomeView::sharePresented() {
  // A copy, since `closed` may run inside share() and reset the member.
  const auto payload = *sharePayload;
  const std::string text = payload.shortcut.title + "\n" + payload.shortcut.input;
  // The id ties the callback to this one sheet: a second call, or a late one after a newer share
  // began, changes nothing.
  auto closed = lifetime.guard([this, id = payload.id] {
    if (!sharePayload || sharePayload->id != id) return;
    sharePayload.reset();
    syncPresentations();
  });
  actions.share(text, closed);
}

void TalvoHomeView::presentEditor(std::optional<HomeShortcut> shortcut) {
  editorRequest = ShortcutEditorRequest{foundation::UUID::random(), std::move(shortcut)};
  syncPresentations();
}

void TalvoHomeView::cancelEditor() {
  editorRequest.reset();
  syncPresentations();
}

void TalvoHomeView::saveEditedShortcut(const std::string& title, const std::string& address) {
  if (!editorRequest) return;
  const auto lists = storedLists();
  // A request with a shortcut edits that entry; one without adds a new one. Both forms return the
  // full pair of lists to store.
  const auto next = editorRequest->shortcut ? HomeShortcutStorage::updating(*editorRequest->shortcut, title, address,
                                                                            lists.custom, lists.hidden)
                                            : HomeShortcutStorage::adding(title, address, lists.custom, lists.hidden);
  saveShortcutLists(next);
  editorRequest.reset();
  syncPresentations();
}

void TalvoHomeView::saveShortcutLists(const HomeShortcutStorage::Lists& lists) {
  const auto custom = HomeShortcutStorage::encodeShortcuts(lists.custom);
  const auto hidden = HomeShortcutStorage::encodeHiddenKeys(lists.hidden);
  // Both or neither: a half-written pair would bring back what was hidden.
  if (!custom || !hidden) return;
  auto& stored = defaults();
  stored.setString(HomeShortcutStorage::customShortcutsKey, *custom);
  stored.setString(HomeShortcutStorage::hiddenShortcutsKey, *hidden);
}

// Compares each state field with the view that should show it and creates or removes that view.
// Calling it again with unchanged state does nothing to the covers, so an action can set several
// fields and call it once.
void TalvoHomeView::syncPresentations() {
  if (showingAll && !allView) {
    allView = std::make_unique<AllShortcutsView>(AllShortcutsView::Inputs{
        .shortcuts = catalogShortcuts(),
        .accessibility = accessibility(),
        .coordinateSpace = &area,
        .back = [this] { leaveAllShortcuts(); },
        .open =
            [this](const std::string& address) {
              // The page leaves the list before the host opens the address, and nothing here
              // touches the page after openShortcut() returns.
              showingAll = false;
              syncPresentations();
              actions.openShortcut(address);
            },
        .showActions = [this](const HomeShortcutPreviewItem& tile, HomeRect frame) { presentActions(tile, frame); },
        .iconServices = inputs.iconServices,
    });
    content.add(*allView, "all");
  }
  // Switches back to "home" before the list is taken out, so the stack is not left showing a
  // removed page.
  content.set_visible_child(showingAll ? "all" : "home");
  if (!showingAll && allView) {
    content.remove(*allView);
    // The call often comes from the list's own back or open callback, hence the delayed delete.
    // The move leaves allView null, so the list can be shown again before the old one is gone.
    retireLater(std::move(allView));
  }

  if (editorRequest && !editorView) {
    editorView = std::make_unique<ShortcutEditorView>(
        editorRequest->shortcut, [this] { cancelEditor(); },
        [this](const std::string& title, const std::string& address) { saveEditedShortcut(title, address); });
    area.add_overlay(*editorView);
  } else if (!editorRequest && editorView) {
    area.remove_overlay(*editorView);
    retireLater(std::move(editorView));
  }

  // Removal comes before creation, so one pass swaps a panel whose id no longer matches for a new
  // one.
  if (contextView && (!context || contextView->presentation().id != context->id)) {
    area.remove_overlay(*contextView);
    retireLater(std::move(contextView));
  }
  if (context && !contextView) {
    contextView = std::make_unique<ShortcutContextMenu>(
        *context, accessibility(), [this](ShortcutContextAction action) { performContextAction(action); },
        [this] { dismissContextMenu(); });
    area.add_overlay(*contextView);
    // Keys move to the panel once it is on screen.
    Glib::signal_idle().connect_once(sigc::track_obj(
        [this] {
          if (contextView) contextView->focusFirstRow();
        },
        *this));
  }

  // What lies under the editor or the panel takes no input.
  content.set_sensitive(!editorRequest && !context);
  const bool modal = isModalPresented();
  // Reports changes alone: going from the action panel to the editor is true before and after, so
  // the host is not called. The flag is stored first, so a nested call does not report the same
  // change twice.
  if (modal != reportedModal) {
    reportedModal = modal;
    actions.modalPresentationChanged(modal);
  }
  refresh();
}
