/*
 * Shows saved pages as a list of reused rows under a header, with a confirmation card and a short
 * notice laid over it. The vector pages holds the data; the list model carries one placeholder
 * item per page, and a row finds its page by position through pageAt. New data therefore goes into
 * pages first, then rebuildRows rebinds the rows and refreshState sets what is visible. A delete
 * runs from requestDelete through the card to confirmDelete or cancelDelete, with deleteCandidate_
 * marking an open confirmation. Opening, removing and dismissing are left to the callbacks in
 * actions; a removed page leaves the list through update.
 */
#include "export/TalvoSavedPagesView.h"

#include <fmt/format.h>

#include "app/style/Accessibility.h"
#include "app/style/WidgetCss.h"
#include "export/HiddenScrollContentBackground.h"
#include "export/SavedPageDateText.h"
#include "language/AppLanguage.h"
#include "palvik/ColorSchemeMonitor.h"
#include "palvik/Tooltip.h"

namespace {

constexpr int headerHeight = 56;
constexpr int headerPadding = 16;
constexpr int rowSpacing = 16;
constexpr int rowTextSpacing = 5;
constexpr int rowLineSpacing = 12;
constexpr int rowVerticalPadding = 8;
constexpr int emptyPadding = 24;
constexpr int deleteButtonSize = 32;
constexpr int titleLineLimit = 2;
constexpr double secondaryOpacity = 0.6;
// 2500 ms, so a notice starts to fade two and a half seconds after showNotice.
constexpr std::chrono::milliseconds noticeLifetime{2500};
constexpr int noticeBottomMargin = 32;
// The dark list's grey, 18/255 in each channel.
constexpr std::uint8_t darkListGrey = 18;

} // namespace

// Any scheme other than dark gets black text on white.
SavedPagesColors SavedPagesColors::forScheme(palvik::ColorScheme scheme) {
  if (scheme == palvik::ColorScheme::dark)
    return {palvik::Rgba{255, 255, 255, 1}, palvik::Rgba{darkListGrey, darkListGrey, darkListGrey, 1}};
  return {palvik::Rgba{0, 0, 0, 1}, palvik::Rgba{255, 255, 255, 1}};
}

// Builds the fixed widgets once; later changes go through applyTexts, applyColors, rebuildRows and
// refreshState, which also run at the end here to give the first content.
TalvoSavedPagesView::TalvoSavedPagesView(std::vector<SavedPageRecord> pages_, TalvoSavedPagesActions actions_)
    : Gtk::Box(Gtk::Orientation::VERTICAL), pages(std::move(pages_)), actions(std::move(actions_)) {
  set_hexpand(true);
  set_vexpand(true);
  add_css_class("talvo-saved-pages");
  append(layer);
  layer.set_hexpand(true);
  layer.set_vexpand(true);
  layer.set_child(sheet);
  // Overlays stack in the order they are added, so a notice is drawn above the confirmation card.
  layer.add_overlay(cardLayer);
  layer.add_overlay(noticeRevealer);
  noticeLabel.add_css_class("talvo-saved-notice");
  noticeLabel.set_name("savedPages.notice");
  noticeRevealer.set_child(noticeLabel);
  noticeRevealer.set_transition_type(Gtk::RevealerTransitionType::CROSSFADE);
  noticeRevealer.set_valign(Gtk::Align::END);
  noticeRevealer.set_halign(Gtk::Align::CENTER);
  noticeRevealer.set_margin_bottom(noticeBottomMargin);
  // The notice takes no pointer input, so clicks on it reach the list or card below.
  noticeRevealer.set_can_target(false);

  header.set_size_request(-1, headerHeight);
  header.set_margin_start(headerPadding);
  header.set_margin_end(headerPadding);
  title.add_css_class("title-3");
  title.add_css_class("talvo-saved-primary");
  title.set_hexpand(true);
  title.set_xalign(0);
  title.set_valign(Gtk::Align::CENTER);
  close.set_valign(Gtk::Align::CENTER);
  close.set_name("savedPages.back");
  // refreshState also greys this button out during a confirmation; the check here keeps the sheet
  // open for a click that arrives by another path.
  close.signal_clicked().connect([this] {
    if (!deleteCandidate_ && actions.dismiss) actions.dismiss();
  });
  header.append(title);
  header.append(close);
  sheet.append(header);
  sheet.append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));

  emptyLabel.set_name("savedPages.empty");
  emptyLabel.add_css_class("talvo-saved-secondary");
  emptyLabel.set_justify(Gtk::Justification::CENTER);
  emptyLabel.set_wrap(true);
  emptyLabel.set_margin(emptyPadding);
  // The label and the scroller both expand, and refreshState shows one of them at a time, so
  // whichever is visible fills the sheet below the header.
  emptyLabel.set_vexpand(true);
  sheet.append(emptyLabel);

  // Setup makes a row's widgets and handlers, bind fills them for a position, and unbind clears
  // them before the row serves another page.
  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) { setUpRow(item); });
  factory->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) { bindRow(item); });
  factory->signal_unbind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) { unbindRow(item); });
  list.set_factory(factory);
  // The list reads the model that shownItems hands out, not items directly. Rows can't be
  // selected: they act through their own buttons and menu.
  list.set_model(Gtk::NoSelection::create(shownItems.shown()));
  shownItems.attach(list);
  list.set_name("savedPages.list");
  list.add_css_class("talvo-saved-list");
  // Without sideways scrolling a row is held to the sheet's width, which makes long titles wrap
  // and long addresses shorten.
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller.set_overlay_scrolling(false);
  scroller.set_vexpand(true);
  scroller.set_child(list);
  sheet.append(scroller);
  hiddenScrollContentBackground(list);

  // The confirmation: a dimmed layer and a centred card.
  cardLayer.add_css_class("talvo-saved-backdrop");
  cardLayer.set_hexpand(true);
  cardLayer.set_vexpand(true);
  cardLayer.append(card);
  card.set_halign(Gtk::Align::CENTER);
  card.set_valign(Gtk::Align::CENTER);
  // The card's slot takes the layer's whole height, which gives the centring above room to work;
  // otherwise the card would sit at the top.
  card.set_vexpand(true);
  card.set_size_request(320, -1);
  card.add_css_class("talvo-saved-card");
  setAccessibleModal(card, true);
  cardTitle.add_css_class("title-4");
  cardTitle.add_css_class("talvo-saved-primary");
  cardTitle.set_wrap(true);
  cardMessage.add_css_class("talvo-saved-primary");
  cardMessage.set_wrap(true);
  // A title without spaces may break inside a word, and the limit of 40 characters below makes
  // long titles wrap instead of stretching the card.
  cardMessage.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  cardMessage.set_max_width_chars(40);
  cardCancel.set_name("savedPages.confirm.cancel");
  cardCancel.set_hexpand(true);
  cardCancel.signal_clicked().connect([this] { cancelDelete(); });
  cardDelete.set_name("savedPages.confirm.delete");
  cardDelete.set_hexpand(true);
  cardDelete.add_css_class("destructive-action");
  cardDelete.signal_clicked().connect([this] { confirmDelete(); });
  cardButtons.append(cardCancel);
  cardButtons.append(cardDelete);
  card.append(cardTitle);
  card.append(cardMessage);
  card.append(cardButtons);

  // Escape closes the confirmation first, then the sheet.
  auto shortcuts = Gtk::ShortcutController::create();
  // Global scope lets Escape work wherever the focus is in the window, not just inside this sheet.
  shortcuts->set_scope(Gtk::ShortcutScope::GLOBAL);
  shortcuts->add_shortcut(
      Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_Escape),
                            Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
                              if (deleteCandidate_)
                                cancelDelete();
                              else if (actions.dismiss)
                                actions.dismiss();
                              // Escape counts as handled even if dismiss is empty, so it goes no
                              // further.
                              return true;
                            })));
  add_controller(shortcuts);

  // applyTexts covers the fixed widgets alone. Row labels, tooltips and dates are written in
  // bindRow, so the rows have to be bound again too.
  languageConnection = AppLanguage::signalChanged().connect([this] {
    applyTexts();
    rebuildRows();
  });
  // Colours reach the rows through their CSS classes, so a scheme change needs no rebinding.
  schemeConnection =
      palvik::ColorSchemeMonitor::shared().signalChanged().connect([this](palvik::ColorScheme) { applyColors(); });
  applyTexts();
  applyColors();
  rebuildRows();
  refreshState();
}

// Members are destroyed in reverse order, so boundRows goes before list. Dropping the model here
// unbinds the rows while unbindRow can still erase them from boundRows.
TalvoSavedPagesView::~TalvoSavedPagesView() {
  // Rows go with the list; none may call back into a half-gone view.
  gtk_list_view_set_model(list.gobj(), nullptr);
}

// An equal set returns early and leaves the rows alone. An open confirmation stays open across an
// update, because deleteCandidate_ is a copy and not a reference into pages.
void TalvoSavedPagesView::update(std::vector<SavedPageRecord> next) {
  if (next == pages) return;
  pages = std::move(next);
  rebuildRows();
  refreshState();
}

// One row's widgets, kept while the list view reuses the row for other pages.
struct TalvoSavedPagesView::Row : Gtk::Box {
  Row() : Gtk::Box(Gtk::Orientation::HORIZONTAL, rowSpacing) {}
  // The popover was attached with set_parent and is not an ordinary child of the box, so it has to
  // be detached by hand before the row is gone.
  ~Row() override {
    if (menu) menu->popover.unparent();
  }

  // Set while the row is bound, empty otherwise. The handlers look the page up from it at click
  // time, so they can stay connected while the row is reused.
  std::optional<guint> position;
  Gtk::Button open;
  Gtk::Box texts{Gtk::Orientation::VERTICAL, rowTextSpacing};
  Gtk::Label title;
  Gtk::Box line{Gtk::Orientation::HORIZONTAL, rowLineSpacing};
  Gtk::Label address;
  Gtk::Label day;
  Gtk::Button remove;
  // Made on the first right click: most rows never show one.
  struct Menu {
    Gtk::Popover popover;
    Gtk::Box items{Gtk::Orientation::VERTICAL};
    Gtk::Button open;
    Gtk::Button remove;
  };
  // Null until rowMenu makes it, so other code checks it first.
  std::unique_ptr<Menu> menu;
};

// The context menu: Open, then Delete (which asks first, like the button).
Gtk::Popover& TalvoSavedPagesView::rowMenu(Row& row) {
  // The widgets and handlers are made once per row; the labels and names below are refreshed on
  // each call for a bound row, which is how bindRow brings an existing menu up to date.
  if (!row.menu) {
    row.menu = std::make_unique<Row::Menu>();
    auto& menu = *row.menu;
    menu.open.add_css_class("flat");
    menu.remove.add_css_class("flat");
    menu.remove.add_css_class("destructive-action");
    // The pointer is captured by value. The row owns the menu and its buttons, so it outlives
    // these handlers.
    menu.open.signal_clicked().connect([this, row = &row] {
      row->menu->popover.popdown();
      // The page is a copy, so it stays valid even if the callback leads to update and replaces
      // pages.
      const auto page = row->position ? pageAt(*row->position) : std::nullopt;
      if (page && !deleteCandidate_ && actions.open) actions.open(*page);
    });
    menu.remove.signal_clicked().connect([this, row = &row] {
      row->menu->popover.popdown();
      if (const auto page = row->position ? pageAt(*row->position) : std::nullopt) requestDelete(*page);
    });
    menu.items.append(menu.open);
    menu.items.append(menu.remove);
    menu.popover.set_child(menu.items);
    menu.popover.set_has_arrow(false);
    // With the row as parent, the popover points at positions in the row's own coordinates. The
    // row's destructor undoes this.
    menu.popover.set_parent(row);
  }
  if (row.position) {
    row.menu->open.set_label(AppLanguage::localized("collection.open"));
    row.menu->remove.set_label(AppLanguage::localized("common.delete"));
    row.menu->open.set_name(fmt::format("savedPages.menuOpen.{}", *row.position));
    row.menu->remove.set_name(fmt::format("savedPages.menuDelete.{}", *row.position));
  }
  return row.menu->popover;
}

// Call it after pages has changed, since binding reads from there. Only the number of items
// matters: going from 3 pages to 2 removes 3 items and inserts 2, even though their contents are
// alike.
void TalvoSavedPagesView::rebuildRows() {
  // Every row is bound again, with the pages and texts of now.
  std::vector<Glib::ustring> positions(pages.size());
  items->splice(0, items->get_n_items(), positions);
}

// With 2 pages, positions 0 and 1 give a copy of the record and position 2 gives none.
std::optional<SavedPageRecord> TalvoSavedPagesView::pageAt(guint position) const {
  if (position >= pages.size()) return std::nullopt;
  return pages[position];
}

// Runs once for a row widget, before it has a page. What depends on the page or the language is
// left to bindRow.
void TalvoSavedPagesView::setUpRow(const Glib::RefPtr<Gtk::ListItem>& item) {
  auto* row = Gtk::make_managed<Row>();
  row->set_margin_start(headerPadding);
  row->set_margin_end(headerPadding);

  row->open.add_css_class("flat");
  row->open.add_css_class("talvo-saved-open");
  row->open.set_hexpand(true);
  row->texts.set_margin_top(rowVerticalPadding);
  row->texts.set_margin_bottom(rowVerticalPadding);
  // A title is shown literally: an & or < in it is not read as markup.
  row->title.set_use_markup(false);
  row->title.add_css_class("talvo-saved-primary");
  row->title.add_css_class("talvo-saved-row-title");
  row->title.set_xalign(0);
  row->title.set_wrap(true);
  row->title.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  // The line limit takes effect only together with wrapping and ellipsizing, so all three settings
  // belong together.
  row->title.set_lines(titleLineLimit);
  row->title.set_ellipsize(Pango::EllipsizeMode::END);
  row->address.add_css_class("caption");
  row->address.add_css_class("talvo-saved-secondary");
  row->address.set_xalign(0);
  row->address.set_hexpand(true);
  // Cutting in the middle keeps both the start of the address, with its host, and its end visible.
  row->address.set_ellipsize(Pango::EllipsizeMode::MIDDLE);
  row->address.set_single_line_mode(true);
  row->day.add_css_class("caption");
  row->day.add_css_class("talvo-saved-secondary");
  row->line.append(row->address);
  row->line.append(row->day);
  row->texts.append(row->title);
  row->texts.append(row->line);
  row->open.set_child(row->texts);
  // After unbinding, or once the list has shrunk below this position, there is no page and the
  // click does nothing.
  row->open.signal_clicked().connect([this, row] {
    const auto page = row->position ? pageAt(*row->position) : std::nullopt;
    if (page && !deleteCandidate_ && actions.open) actions.open(*page);
  });

  row->remove.set_icon_name("user-trash-symbolic");
  row->remove.add_css_class("flat");
  row->remove.set_size_request(deleteButtonSize, deleteButtonSize);
  row->remove.set_valign(Gtk::Align::CENTER);
  row->remove.signal_clicked().connect([this, row] {
    if (const auto page = row->position ? pageAt(*row->position) : std::nullopt) requestDelete(*page);
  });

  auto secondary = Gtk::GestureClick::create();
  secondary->set_button(GDK_BUTTON_SECONDARY);
  // The gesture is captured as a plain pointer: a RefPtr held by its own handler would form a
  // cycle and keep it alive for good.
  secondary->signal_pressed().connect([this, row, gesture = secondary.get()](int, double x, double y) {
    // Claiming the press keeps other gestures, such as the row's button, from acting on it too.
    gesture->set_state(Gtk::EventSequenceState::CLAIMED);
    if (deleteCandidate_) return;
    auto& menu = rowMenu(*row);
    // A one-pixel rectangle at the click. The gesture sits on the row and so does the popover, so
    // x and y need no conversion.
    menu.set_pointing_to(Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), 1, 1));
    menu.popup();
  });
  row->add_controller(secondary);
  // An open menu closes when its row leaves the screen.
  row->signal_unrealize().connect([row] {
    if (row->menu) row->menu->popover.popdown();
  });

  row->append(row->open);
  row->append(row->remove);
  item->set_child(*row);
}

// Fills a new or reused row for the item's position. If the position has no page, the row stays
// without one and its buttons do nothing.
void TalvoSavedPagesView::bindRow(const Glib::RefPtr<Gtk::ListItem>& item) {
  auto* row = dynamic_cast<Row*>(item->get_child());
  const guint position = item->get_position();
  const auto page = pageAt(position);
  if (!row || !page) return;
  row->position = position;
  // unbindRow takes the row out again, so showContextMenu finds just the rows in use.
  boundRows.push_back(row);
  row->set_name(fmt::format("savedPages.row.{}", position));
  row->open.set_name(fmt::format("savedPages.open.{}", position));
  palvik::setTooltip(row->open, AppLanguage::localized("collection.open"));
  setAccessibleLabel(row->open, page->title);
  setAccessibleDescription(row->open, page->sourceURL.string());
  row->title.set_text(page->title);
  row->address.set_text(page->sourceURL.string());
  row->day.set_text(savedPageDateText(page->savedAt, AppLanguage::currentTag()));
  row->day.set_name(fmt::format("savedPages.date.{}", position));
  row->remove.set_name(fmt::format("savedPages.delete.{}", position));
  palvik::setTooltip(row->remove, AppLanguage::localized("common.delete"));
  setAccessibleLabel(row->remove, AppLanguage::localized("common.delete"));
  setAccessibleDescription(row->remove, page->title);
  // Refreshes a menu made for an earlier page, but doesn't make one. It needs row->position, set
  // above.
  if (row->menu) rowMenu(*row);
}

// Undoes bindRow. The position goes first, so a late click finds no page; a menu still open is
// closed, as it belonged to the old page.
void TalvoSavedPagesView::unbindRow(const Glib::RefPtr<Gtk::ListItem>& item) {
  auto* row = dynamic_cast<Row*>(item->get_child());
  if (!row) return;
  row->position.reset();
  // A row out of use answers to no page's name.
  for (Gtk::Widget* named : std::initializer_list<Gtk::Widget*>{row, &row->open, &row->day, &row->remove})
    named->set_name("");
  if (row->menu) {
    row->menu->popover.popdown();
    row->menu->open.set_name("");
    row->menu->remove.set_name("");
  }
  std::erase(boundRows, row);
}

// Works for rows that are bound now; for a position scrolled far out of view nothing happens. An
// unbound row's empty position equals no number.
void TalvoSavedPagesView::showContextMenu(std::size_t position) {
  for (auto* row : boundRows)
    if (row->position == position && !deleteCandidate_) rowMenu(*row).popup();
}

// The text stays in the label after the notice hides, which is why shownNotice asks the revealer
// first. A new notice replaces the timer handle kept in noticeHides.
void TalvoSavedPagesView::showNotice(const std::string& text) {
  noticeLabel.set_text(text);
  noticeRevealer.set_reveal_child(true);
  noticeHides = runtime::runAfter(noticeLifetime, [this] { noticeRevealer.set_reveal_child(false); });
}

// A second request is ignored while one is open, so the card can't switch to another page under
// the user's pointer.
void TalvoSavedPagesView::requestDelete(const SavedPageRecord& record) {
  if (deleteCandidate_) return;
  deleteCandidate_ = record;
  refreshState();
  // Comes after refreshState because a hidden button can't take the focus.
  cardDelete.grab_focus();
}

void TalvoSavedPagesView::cancelDelete() {
  deleteCandidate_.reset();
  refreshState();
}

// A repeated click finds no candidate and returns, so one confirmation removes one page.
void TalvoSavedPagesView::confirmDelete() {
  if (!deleteCandidate_) return;
  // Copied because the reset below destroys the candidate's record.
  const SavedPageRecord record = *deleteCandidate_;
  // The list takes input again at once, before the window has finished deleting.
  deleteCandidate_.reset();
  refreshState();
  if (actions.remove) actions.remove(record);
}

// Derives visibility and sensitivity from pages and deleteCandidate_ alone, so it can run at any
// time and must run after either changes.
void TalvoSavedPagesView::refreshState() {
  const bool confirming = deleteCandidate_.has_value();
  emptyLabel.set_visible(pages.empty());
  scroller.set_visible(!pages.empty());
  list.set_visible(!pages.empty());
  // The insensitive list also takes no keyboard input behind the card.
  list.set_sensitive(!confirming);
  close.set_sensitive(!confirming);
  cardLayer.set_visible(confirming);
  cardMessage.set_text(confirming ? deleteCandidate_->title : "");
}

void TalvoSavedPagesView::applyTexts() {
  title.set_text(AppLanguage::localized("savedPages.title"));
  close.set_label(AppLanguage::localized("common.close"));
  palvik::setTooltip(close, AppLanguage::localized("common.close"));
  emptyLabel.set_text(AppLanguage::localized("savedPages.empty"));
  cardTitle.set_text(AppLanguage::localized("collection.deleteTitle"));
  cardCancel.set_label(AppLanguage::localized("common.cancel"));
  cardDelete.set_label(AppLanguage::localized("common.delete"));
}

// Secondary text is the primary colour at 0.6 alpha: black at 60% in the light scheme, white at
// 60% in the dark one.
void TalvoSavedPagesView::applyColors() {
  const auto colors = SavedPagesColors::forScheme(palvik::ColorSchemeMonitor::shared().current());
  auto secondary = colors.primaryText;
  secondary.alpha = secondaryOpacity;
  const std::string css = fmt::format(
      ".talvo-saved-pages, .talvo-saved-pages listview, .talvo-saved-pages row {{ background-color: {0}; }}\n"
      ".talvo-saved-primary {{ color: {1}; }}\n"
      ".talvo-saved-row-title {{ font-weight: 600; }}\n"
      ".talvo-saved-title {{ font-weight: 600; }}\n"
      ".talvo-saved-secondary {{ color: {2}; }}\n"
      ".talvo-saved-backdrop {{ background-color: rgba(0,0,0,0.4); }}\n"
      ".talvo-saved-card {{ background-color: {0}; border-radius: 14px; padding: 20px; "
      "box-shadow: 0 8px 22px rgba(0,0,0,0.3); }}\n"
      ".talvo-saved-notice {{ background-color: rgba(0,0,0,0.78); color: white; font-weight: 600; "
      "border-radius: 9999px; padding: 10px 18px; }}\n",
      colors.listBackground.css(), colors.primaryText.css(), secondary.css());
  title.add_css_class("talvo-saved-title");
  // A new provider restyles every window: only for colours that changed.
  static std::string installedCss;
  // Shared by all views of this class, since the styles apply to the whole display. They stay
  // installed after a view is gone.
  static Glib::RefPtr<Gtk::CssProvider> installed;
  if (installed && css == installedCss) return;
  installedCss = css;
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(css);
  auto display = Gdk::Display::get_default();
  // The old provider is taken off first; otherwise one more would pile up with each scheme change.
  if (installed) Gtk::StyleContext::remove_provider_for_display(display, installed);
  installed = provider;
  Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}
