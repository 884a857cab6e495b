/*
 * Draws the reader's contents drawer from one set of values and sends clicks back to its owner.
 * The owner calls update with new values; the panel compares them with the old ones, then rebinds,
 * restyles, recentres or rebuilds what the difference calls for. Clicks change nothing here by
 * themselves: a tab, chapter or bookmark goes to the owner, and the look follows with the next
 * update. An empty centredRow is the standing request to centre the chapter list, taken up by the
 * map, layout and adjustment handlers once the list has a size. Long lists get their volume marks
 * later, from a background worker.
 */
#include "reader/chrome/ReaderCatalogPanel.h"

#include <algorithm>

#include "app/icons/TalvoIcon.h"
#include "app/style/Accessibility.h"
#include "app/style/WidgetCss.h"
#include "foundation/Date.h"
#include "language/AppLanguage.h"
#include "language/IsolatedText.h"
#include "reader/chrome/ReaderCatalogGroups.h"
#include "reader/chrome/ReaderChromeLayer.h"
#include "reader/chrome/ReaderStatusText.h"
#include "runtime/BackgroundWork.h"

namespace reader {

namespace {

constexpr int horizontalPadding = 24;
constexpr int cardListInset = 18;
constexpr int moreButtonWidth = 48;
constexpr int moreButtonHeight = 54;
constexpr double previewOpacity = 0.78;
// The summary column's start and end margins in makeBookmarkCard, 14 and 4; change them together.
constexpr int summaryHorizontalPadding = 14 + 4;

// The chapter rows' colours for both looks, by the classes a row carries.
std::string chapterRowCss() {
  std::string css;
  for (const auto theme : {ReaderTheme::paper, ReaderTheme::night}) {
    const auto colors = ReaderCatalogColors::forTheme(theme);
    const std::string list = theme == ReaderTheme::night ? ".reader-catalog-list.night" : ".reader-catalog-list.day";
    css += list + " .reader-catalog-row label { color: " + cssColor(colors.text) + "; } ";
    css += list + " .reader-catalog-row.volume label { color: " + cssColor(colors.accent) + "; } ";
    // Must stay after the volume rule: both selectors weigh the same, so the later one wins and a
    // volume that is being read takes the current chapter's colour.
    css += list + " .reader-catalog-row.current label { color: " + cssColor(colors.currentChapter) + "; } ";
  }
  return css;
}

// Rules that reach the rows the list makes (a widget's own style sheet does not).
void installCatalogCss() {
  // Once per process, as the rules go to the display and not to a panel. The flag is set after the
  // display is found, so a call made without one leaves the next call free to try again.
  static bool installed = false;
  if (installed) return;
  auto display = Gdk::Display::get_default();
  if (!display) return;
  installed = true;
  auto provider = Gtk::CssProvider::create();
  // The 52px row height repeats chapterRowHeight, from which the scroll offsets are worked out, so
  // the two must change together. Rows in a volume start at 44px, 20 further in than the usual 24.
  provider->load_from_data(".reader-catalog-list, .reader-catalog-list > row { background: none; padding: 0; "
                           "margin: 0; min-height: 0; border: none; box-shadow: none; outline: none; } "
                           ".reader-catalog-row { background: none; border: none; box-shadow: none; "
                           "border-radius: 0; padding: 0 24px; min-height: 52px; margin: 0; } "
                           ".reader-catalog-row.in-volume { padding-left: 44px; } " +
                           chapterRowCss());
  Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

ReaderColor rgb(int r, int g, int b) { return ReaderColor::rgb255(r, g, b); }

// The tab titles' size: their face's, smaller when a title would not fit its half of the bar.
int fittedTabTitleSize(Gtk::Label& first, Gtk::Label& second, int tabWidth) {
  // Both titles are measured at the full face size and the tighter one decides for both, so the
  // tabs keep one size. With 100 pixels of room, a title 120 wide at size 24 gives 24 * 100 / 120
  // = 20.
  constexpr auto face = ReaderCatalogFaces::tabTitle;
  int size = face.pixelSize;
  for (auto* label : {&first, &second}) {
    auto layout = label->create_pango_layout(label->get_text());
    Pango::FontDescription font;
    font.set_weight(face.weight);
    font.set_absolute_size(face.pixelSize * PANGO_SCALE);
    layout->set_font_description(font);
    int width = 0, height = 0;
    layout->get_pixel_size(width, height);
    if (width > tabWidth && width > 0) size = std::min(size, face.pixelSize * tabWidth / width);
  }
  // The floor also catches a drawer so narrow that tabWidth is zero or negative, where the scaled
  // size would be no usable font size.
  return std::max(size, ReaderCatalogFaces::smallestTabTitleSize);
}

// Absolute size and weight of a label's whole text.
void sizeLabel(Gtk::Label& label, app::InterfaceFace face) {
  // An absolute size is in device units and not in points, so the desktop's font resolution does
  // not scale it. Pango counts in units of PANGO_SCALE, hence the multiplication.
  PangoAttrList* list = pango_attr_list_new();
  pango_attr_list_insert(list, pango_attr_size_new_absolute(face.pixelSize * PANGO_SCALE));
  pango_attr_list_insert(list, pango_attr_weight_new(static_cast<PangoWeight>(face.weight)));
  gtk_label_set_attributes(label.gobj(), list);
  // The list took over the two attributes on insertion and the label holds its own reference to
  // the list, so this drops just the reference made here.
  pango_attr_list_unref(list);
}

// The colour goes through the label's style, so what the theme reports for
// the label (selection, contrast checks, a dark desktop scheme) is what is drawn.
void styleLabel(Gtk::Label& label, const ReaderColor& color, app::InterfaceFace face, const std::string& moreCss = {}) {
  sizeLabel(label, face);
  applyWidgetCss(label, "label { color: " + cssColor(color) + "; " + moreCss + "}");
}

} // namespace

ReaderCatalogColors ReaderCatalogColors::forTheme(ReaderTheme theme) {
  // The values are matched to the struct's fields by position: text, secondaryText, background,
  // accent, divider, currentChapter, bookmarkCard. Reordering the fields would silently swap
  // colours.
  if (theme == ReaderTheme::night)
    return {rgb(230, 231, 234), rgb(154, 159, 168), rgb(23, 26, 31), rgb(52, 135, 255),
            rgb(69, 74, 82),    rgb(255, 77, 94),   rgb(35, 38, 43)};
  return {rgb(13, 17, 23),    rgb(118, 128, 140), rgb(248, 250, 252), rgb(20, 115, 255),
          rgb(203, 210, 220), rgb(255, 59, 79),   rgb(240, 241, 244)};
}

double ReaderCatalogPanel::centredScrollOffset(std::size_t row, double pageSize, double contentHeight) {
  // Works from the row's number alone, so the row's widget need not exist. For row 20, a page of
  // 520 and a content of 5200 the centre is 20 * 52 + 26 = 1066 and the offset 1066 - 260 = 806;
  // row 0 would give -234 and is held at 0.
  const double centre = static_cast<double>(row) * chapterRowHeight + chapterRowHeight / 2.0;
  // The inner max keeps the upper bound from falling below the lower one when the list is shorter
  // than the page, which clamp does not allow.
  return std::clamp(centre - pageSize / 2, 0.0, std::max(0.0, contentHeight - pageSize));
}

ReaderCatalogPanel::ReaderCatalogPanel(ReaderCatalogPanelOwner& owner)
    : Gtk::Box(Gtk::Orientation::VERTICAL), owner(owner) {
  installCatalogCss();
  set_name("reader.catalog.panel");
  set_vexpand(true);

  header.set_name("reader.catalog.title");
  header.set_margin_start(horizontalPadding);
  header.set_margin_end(horizontalPadding);
  header.set_margin_top(12);
  header.set_margin_bottom(22);
  title.set_hexpand(true);
  title.set_xalign(0);
  title.set_ellipsize(Pango::EllipsizeMode::END);
  title.set_max_width_chars(1); // the drawer gives the width, not the text
  title.set_single_line_mode(true);
  header.append(title);
  // Written this->owner because the constructor's parameter has the same name and would hide the
  // member inside the lambda.
  dismiss = std::make_unique<ReaderPanelDismissButton>(ReaderSurfaceStyle{}, [this] { this->owner.closeCatalog(); });
  dismiss->set_name("reader.catalog.close");
  header.append(*dismiss);
  append(header);

  tabBar.set_size_request(-1, 48);
  tabBar.set_margin_start(horizontalPadding);
  tabBar.set_margin_end(horizontalPadding);
  // Equal halves are what rebuildBookmarks assumes when it works out the room for a tab title.
  tabBar.set_homogeneous(true);
  const auto makeTab = [this](Gtk::Button& button, Gtk::Label& label, Gtk::Box& underline, const char* name,
                              ReaderCatalogTab tab) {
    button.set_name(name);
    button.set_has_frame(false);
    button.set_focus_on_click(false);
    button.set_hexpand(true);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
    column->set_size_request(-1, 44);
    column->set_valign(Gtk::Align::CENTER);
    label.set_ellipsize(Pango::EllipsizeMode::END);
    label.set_max_width_chars(1);
    label.set_single_line_mode(true);
    underline.set_size_request(28, 3);
    underline.set_halign(Gtk::Align::CENTER);
    column->append(label);
    column->append(underline);
    button.set_child(*column);
    applyWidgetCss(button, "button { background: none; border: none; box-shadow: none; padding: 0; }");
    // The underline and page do not move here; they follow when the owner answers with an update
    // that carries the new tab.
    button.signal_clicked().connect([this, tab] { this->owner.setTab(tab); });
    tabBar.append(button);
  };
  makeTab(chaptersTabButton, chaptersTabTitle, chaptersTabUnderline, "reader.catalog.tab.chapters",
          ReaderCatalogTab::catalog);
  makeTab(bookmarksTabButton, bookmarksTabTitle, bookmarksTabUnderline, "reader.catalog.tab.bookmarks",
          ReaderCatalogTab::bookmarks);
  append(tabBar);

  currentReading.set_name("reader.catalog.currentReading");
  currentReading.set_xalign(0);
  currentReading.set_ellipsize(Pango::EllipsizeMode::END);
  currentReading.set_max_width_chars(1);
  currentReading.set_single_line_mode(true);
  currentReading.set_size_request(-1, 58);
  chapterPage.append(currentReading);

  chapters.add_css_class("reader-catalog-list");
  chapters.set_name("reader.catalog.chapters");
  chapterScroll.set_child(chapters);
  chapters.follow(chapterScroll.get_vadjustment());
  chapterScroll.set_vexpand(true);
  chapterScroll.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  chapterScroll.set_margin_top(14);
  chapterScroll.set_margin_bottom(26);
  // Centring waits for the list's size, and follows it while the list settles (the drawer sliding
  // in, the reader's bars hiding): a centred list whose page or length changes is centred again.
  chapterScroll.get_vadjustment()->signal_changed().connect([this] {
    const auto adjustment = chapterScroll.get_vadjustment();
    // The adjustment signals a change of its range or page, not of its value, so the reader's own
    // scrolling does not come here. A repeat with the page and length already centred for is
    // ignored, otherwise the list would be pulled back for nothing.
    if (centredRow && adjustment->get_page_size() == centredPage && adjustment->get_upper() == centredUpper) return;
    centredRow.reset();
    // Put off to the main loop with no delay, so the scroll value is not set from within the
    // adjustment's own change signal.
    centring = runtime::runAfter(std::chrono::milliseconds(0), [this] { centreCurrentChapter(); });
  });
  // Right after the window's layout, so that the frame that first shows the list shows the chapter centred.
  chapterScroll.signal_map().connect([this] {
    // Each showing starts afresh. The attempt below does nothing if the list has no size yet, and
    // then leaves centredRow empty for the layout handler to try again.
    centredRow.reset();
    centreCurrentChapter();
    // The frame clock is there to connect to once the widget is mapped, so the connection is made
    // here. The final true runs the handler after the default ones.
    laidOut = chapterScroll.get_frame_clock()->signal_layout().connect(
        [this] {
          if (!centredRow) centreCurrentChapter();
        },
        true);
  });
  // A hidden list needs no call on every frame; the next map connects again.
  chapterScroll.signal_unmap().connect([this] { laidOut.reset(); });
  chapterPage.append(chapterScroll);
  // The three page names given to the stack must match the ones update chooses from.
  content.add(chapterPage, "chapters");

  noBookmarks.set_name("reader.catalog.noBookmarks");
  noBookmarks.set_xalign(0);
  noBookmarks.set_yalign(0);
  noBookmarks.set_valign(Gtk::Align::START);
  noBookmarks.set_halign(Gtk::Align::FILL);
  noBookmarks.set_margin_start(horizontalPadding);
  noBookmarks.set_margin_end(horizontalPadding);
  noBookmarks.set_margin_top(36);
  noBookmarks.set_wrap(true);
  content.add(noBookmarks, "noBookmarks");
  cards.set_margin_start(cardListInset);
  cards.set_margin_end(cardListInset);
  cards.set_margin_top(16);
  cards.set_margin_bottom(16);
  cards.set_name("reader.catalog.bookmarks");
  bookmarkScroll.set_child(cards);
  bookmarkScroll.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  bookmarkScroll.set_vexpand(true);
  content.add(bookmarkScroll, "bookmarks");
  content.set_vexpand(true);
  append(content);

  languageChanged = AppLanguage::signalChanged().connect([this] {
    // The emptied copy no longer equals the shown bookmarks, which makes rebuildBookmarks build
    // the cards again. With no bookmarks the two are still equal, and there is no card to rebuild.
    cardBookmarks.clear(); // the day words follow the language
    applyTexts();
  });
  // Gives the labels their text before the first update, from the default values.
  applyTexts();
}

ReaderCatalogPanel::~ReaderCatalogPanel() = default;

void ReaderCatalogPanel::applyTexts() {
  title.set_text(shown.title.empty() ? AppLanguage::localized("reader.novelCatalog") : shown.title);
  chaptersTabTitle.set_text(AppLanguage::localized("reader.catalog"));
  bookmarksTabTitle.set_text(AppLanguage::localized("reader.bookmarks"));
  noBookmarks.set_text(AppLanguage::localized("reader.noBookmarks"));
  const auto current = currentCatalogChapter(shown.chapters, shown.currentChunkIndex, shown.title);
  currentReading.set_text(AppLanguage::localized("reader.currentReadingAt", isolatedText(current.title)));
  // Comes after the tab titles are set, since their font size is fitted to the text they hold at
  // that moment.
  rebuildBookmarks();
}

void ReaderCatalogPanel::update(ReaderCatalogPanelValues values) {
  // The comparisons with the old values have to be made before shown is overwritten below.
  const bool chaptersChanged = values.chapters != shown.chapters;
  const auto oldRow = currentCatalogChapterRow(shown.chapters, shown.currentChunkIndex);
  const bool themeChanged = values.theme != shown.theme;
  shown = std::move(values);
  dismiss->set_sensitive(!shown.hasActionBookmark);
  dismiss->setStyle(ReaderSurfaceStyle{.theme = shown.theme});
  // Classified before the count is set, because bindChapterRow reads rowKinds: a row bound for the
  // new list must not find the old list's kinds.
  if (chaptersChanged) classifyRows();
  if (chaptersChanged) chapters.setCount(shown.chapters.size());
  if (themeChanged) chapters.rebindAll();
  const auto newRow = currentCatalogChapterRow(shown.chapters, shown.currentChunkIndex);
  if (newRow != oldRow && !chaptersChanged) {
    // Only the rows that change look are bound again.
    if (oldRow) chapters.rebind(*oldRow);
    if (newRow) chapters.rebind(*newRow);
  }
  if (newRow != oldRow || chaptersChanged) {
    // Limited to a new row or list, so that an update for the theme, the tab or a bookmark leaves
    // the list where the reader scrolled it.
    centredRow.reset();
    centreCurrentChapter();
  }
  restyle();
  applyTexts();
  const bool showChapters = shown.tab == ReaderCatalogTab::catalog;
  // The bookmarks tab has two pages: the cards, or the note that stands in for them when there are
  // none.
  const char* page = showChapters ? "chapters" : shown.bookmarks.empty() ? "noBookmarks" : "bookmarks";
  if (content.get_visible_child_name() != page) content.set_visible_child(page);
  setAccessibleSelected(chaptersTabButton, showChapters);
  setAccessibleSelected(bookmarksTabButton, !showChapters);
}

void ReaderCatalogPanel::classifyRows() {
  rowKinds.clear();
  // Counted up for short lists too, so that a pending answer is outdated by whatever list comes
  // next. If list 1 with 3000 chapters is still at the worker when list 2 with 40 arrives, the
  // answer for 1 no longer matches and is dropped.
  const auto list = ++classifiedList;
  // At about 20 µs a title, the largest list handled here takes some 10 ms.
  if (shown.chapters.size() <= chaptersClassifiedAtOnce) {
    rowKinds = catalogRowKinds(shown.chapters);
    return;
  }
  // The worker gets its own copy of the chapters, as shown may be replaced by an update while it
  // runs. Until it answers, rowKinds is empty and bindChapterRow falls back to plain chapters.
  runtime::runInBackground([titles = shown.chapters] { return catalogRowKinds(titles); },
                           lifetime.guard([this, list](std::vector<ReaderCatalogRowKind> kinds) {
                             // A newer list has its own answer coming.
                             if (list != classifiedList) return;
                             rowKinds = std::move(kinds);
                             // Rows already on screen were bound without kinds and have to be
                             // bound again to show them.
                             chapters.rebindAll();
                           }));
}

std::unique_ptr<Gtk::Widget> ReaderCatalogPanel::makeChapterRow() {
  auto row = std::make_unique<Gtk::Button>();
  row->set_has_frame(false);
  row->set_focus_on_click(false);
  auto* label = Gtk::make_managed<Gtk::Label>();
  label->set_xalign(0);
  label->set_ellipsize(Pango::EllipsizeMode::END);
  label->set_max_width_chars(1);
  label->set_single_line_mode(true);
  row->set_child(*label);
  // A row is reused for different chapters, so it keeps no position of its own: the click asks the
  // list which entry the row stands for now. The handler belongs to the row, so the raw pointer
  // does not outlive it.
  row->signal_clicked().connect([this, raw = row.get()] {
    if (const auto position = chapters.entryOf(*raw)) chooseChapter(*position);
  });
  return row;
}

void ReaderCatalogPanel::bindChapterRow(Gtk::Button& row, std::size_t position) {
  // Guards the index into the chapters below; a position past the end leaves the row as it was.
  if (position >= shown.chapters.size()) return;
  // Relies on makeChapterRow having given the row a Label as its child.
  auto& label = static_cast<Gtk::Label&>(*row.get_child());
  const auto& chapter = shown.chapters[position];
  // Chapters sharing a chunk are all current, as they share the position.
  const bool isCurrent =
      currentCatalogChapter(shown.chapters, shown.currentChunkIndex, shown.title).chunkIndex == chapter.chunkIndex;
  const auto kind = position < rowKinds.size() ? rowKinds[position] : ReaderCatalogRowKind::chapter;
  // A volume keeps the volume face even while it is the current chapter; the reading position then
  // shows in the colour, through the current class.
  const bool isVolume = kind == ReaderCatalogRowKind::volume;
  row.add_css_class("reader-catalog-row");
  label.set_text(chapter.title);
  // A volume heads its chapters: the accent colour, heavier, the chapters set in under it.
  sizeLabel(label, isVolume    ? ReaderCatalogFaces::volume
                   : isCurrent ? ReaderCatalogFaces::currentChapter
                               : ReaderCatalogFaces::chapter);
  // Every class is either added or removed, never left alone, because a reused row still carries
  // the classes of the chapter it showed before.
  if (isCurrent) {
    row.add_css_class("current");
  } else {
    row.remove_css_class("current");
  }
  if (isVolume) {
    row.add_css_class("volume");
  } else {
    row.remove_css_class("volume");
  }
  if (kind == ReaderCatalogRowKind::chapterInVolume) {
    row.add_css_class("in-volume");
  } else {
    row.remove_css_class("in-volume");
  }
  // Named after the chunk and not the row, so chapters that share a chunk also share a name.
  row.set_name("reader.catalog.chapter." + std::to_string(chapter.chunkIndex));
}

void ReaderCatalogPanel::centreCurrentChapter() {
  const auto row = currentCatalogChapterRow(shown.chapters, shown.currentChunkIndex);
  // An unmapped list has no size to trust, so centring is left to the map handler.
  if (!row || !chapterScroll.get_mapped()) return;
  auto adjustment = chapterScroll.get_vadjustment();
  const double pageSize = adjustment->get_page_size();
  // The range has to reach at least the bottom of the current row, or the offset would be cut
  // short: row 9 needs (9 + 1) * 52 = 520. The 0.5 below forgives rounding in the layout.
  const double needed = static_cast<double>(shown.chapters.size()) * chapterRowHeight;
  // Not laid out yet: the range's next change comes back here.
  if (pageSize <= 0 ||
      adjustment->get_upper() + 0.5 < std::min(needed, static_cast<double>(*row + 1) * chapterRowHeight))
    return;
  adjustment->set_value(centredScrollOffset(*row, pageSize, adjustment->get_upper()));
  // Remembered along with the page and length, so that the adjustment handler can tell a settled
  // list from one that has changed since.
  centredRow = row;
  centredPage = pageSize;
  centredUpper = adjustment->get_upper();
}

void ReaderCatalogPanel::chooseChapter(std::size_t row) {
  if (row >= shown.chapters.size()) return;
  // Copied out before the owner is called, since its answer may be an update that replaces the
  // chapters.
  const auto chunk = shown.chapters[row].chunkIndex;
  owner.goToChunk(chunk);
  owner.closeCatalog();
}

void ReaderCatalogPanel::handleBookmarkTap(const ReaderBookmark& bookmark, double x) {
  // With a panel of 314 the border is 314 - 84 = 230: a tap at 229 opens the bookmark, one at 230
  // asks for its actions. A panel of 84 or less puts the border at 0, so a tap anywhere on the
  // card asks for actions.
  if (x >= bookmarkActionsFrom(shown.panelWidth)) {
    owner.showActions(bookmark);
  } else {
    owner.openBookmark(bookmark);
  }
}

void ReaderCatalogPanel::restyle() {
  // styledTheme starts empty, so the first call styles the panel whatever the theme. The tab
  // titles are not done here, as their colour also depends on the chosen tab.
  if (styledTheme == shown.theme) return;
  styledTheme = shown.theme;
  const auto colors = ReaderCatalogColors::forTheme(shown.theme);
  applyWidgetCss(*this,
                 "box { background: " + cssColor(colors.background) + "; box-shadow: 0 0 14px rgba(0,0,0,0.18); }");
  styleLabel(title, colors.text, ReaderCatalogFaces::title);
  styleLabel(currentReading, colors.text, ReaderCatalogFaces::currentReading,
             "padding: 0 24px; border: 1px solid " + cssColor(colors.divider) + "; ");
  const bool night = shown.theme == ReaderTheme::night;
  // One class on the list recolours the rows through the display-wide rules, without a style sheet
  // for each row.
  chapters.add_css_class(night ? "night" : "day");
  chapters.remove_css_class(night ? "day" : "night");
  styleLabel(noBookmarks, colors.secondaryText, ReaderCatalogFaces::noBookmarks);
}

void ReaderCatalogPanel::rebuildBookmarks() {
  const auto colors = ReaderCatalogColors::forTheme(shown.theme);
  const bool showChapters = shown.tab == ReaderCatalogTab::catalog;
  // Half the bar, less a little room so that rounding never cuts the last letter.
  constexpr int tabTitleRoom = 12;
  // For a panel of 314 this is (314 - 48) / 2 - 12 = 121 pixels.
  const int tabWidth = (static_cast<int>(shown.panelWidth) - 2 * horizontalPadding) / 2 - tabTitleRoom;
  const int titleSize = fittedTabTitleSize(chaptersTabTitle, bookmarksTabTitle, tabWidth);
  const app::InterfaceFace titleFace{titleSize, ReaderCatalogFaces::tabTitle.weight};
  styleLabel(chaptersTabTitle, showChapters ? colors.accent : colors.secondaryText, titleFace);
  styleLabel(bookmarksTabTitle, showChapters ? colors.secondaryText : colors.accent, titleFace);
  applyWidgetCss(chaptersTabUnderline,
                 "box { background: " + (showChapters ? cssColor(colors.accent) : std::string("transparent")) + "; }");
  applyWidgetCss(bookmarksTabUnderline,
                 "box { background: " + (showChapters ? std::string("transparent") : cssColor(colors.accent)) + "; }");
  // The tab styles above are renewed on each call, as the tab may have changed, but the cards are
  // kept while bookmarks, width and theme are the same. The width counts because it sets the
  // summary column and the tap border.
  if (cardBookmarks == shown.bookmarks && cardsWidth == shown.panelWidth && cardsTheme == shown.theme) return;
  cardBookmarks = shown.bookmarks;
  cardsWidth = shown.panelWidth;
  cardsTheme = shown.theme;
  while (auto* child = cards.get_first_child()) cards.remove(*child);
  for (const auto& bookmark : cardBookmarks) cards.append(*makeBookmarkCard(bookmark));
}

// The card is a managed widget: the container it is appended to takes it over, so the caller must
// append it and not delete it.
Gtk::Widget* ReaderCatalogPanel::makeBookmarkCard(const ReaderBookmark& bookmark) {
  const auto colors = ReaderCatalogColors::forTheme(shown.theme);
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
  card->set_name("reader.bookmark." + bookmark.id.uuidString());
  card->set_overflow(Gtk::Overflow::HIDDEN);
  applyWidgetCss(*card, "box { background: " + cssColor(colors.bookmarkCard) + "; border-radius: 14px; }");
  auto* summary = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
  // The column's width includes its own padding.
  const int summaryWidth = static_cast<int>(bookmarkActionsFrom(shown.panelWidth));
  // For a panel of 314 the column ends at 230; less its margins of 18, the request is 212. The max
  // keeps a very narrow panel from asking for a negative width.
  summary->set_size_request(std::max(summaryWidth - summaryHorizontalPadding, 0), -1);
  summary->set_margin_start(14);
  summary->set_margin_top(14);
  summary->set_margin_end(4);
  summary->set_margin_bottom(16);
  // With no room left for the summary it is hidden, and the button below expands to fill the card.
  summary->set_visible(summaryWidth > 0);
  auto* dateLine = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
  auto* icon = Gtk::make_managed<TalvoIcon>(TalvoIconAsset::bookmark, 18);
  applyWidgetCss(*icon, "widget { color: rgb(125,201,246); }");
  dateLine->append(*icon);
  // Both times are seconds since 1970, and the present is read when the card is built.
  auto* date = Gtk::make_managed<Gtk::Label>(bookmarkDateText(bookmark.createdAt.timeIntervalSince1970(),
                                                              foundation::Date::now().timeIntervalSince1970(),
                                                              AppLanguage::currentTag()));
  date->set_name("reader.bookmark.date");
  date->set_margin_start(8);
  date->set_single_line_mode(true);
  styleLabel(*date, colors.text, ReaderCatalogFaces::bookmarkDate);
  dateLine->append(*date);
  summary->append(*dateLine);
  auto* bookmarkTitle = Gtk::make_managed<Gtk::Label>(bookmark.title);
  bookmarkTitle->set_xalign(0);
  bookmarkTitle->set_ellipsize(Pango::EllipsizeMode::END);
  bookmarkTitle->set_max_width_chars(1);
  bookmarkTitle->set_single_line_mode(true);
  styleLabel(*bookmarkTitle, colors.text, ReaderCatalogFaces::bookmarkTitle);
  summary->append(*bookmarkTitle);
  auto* preview = Gtk::make_managed<Gtk::Label>(bookmark.preview);
  preview->set_xalign(0);
  preview->set_wrap(true);
  preview->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  // The limit on lines takes effect because the label both wraps and ellipsizes; without either it
  // would be ignored.
  preview->set_lines(3);
  preview->set_ellipsize(Pango::EllipsizeMode::END);
  preview->set_max_width_chars(1);
  preview->set_hexpand(true);
  auto previewColor = colors.text;
  previewColor.alpha = previewOpacity;
  styleLabel(*preview, previewColor, ReaderCatalogFaces::bookmarkPreview);
  summary->append(*preview);
  card->append(*summary);

  auto* more = Gtk::make_managed<Gtk::Button>();
  more->set_name("reader.bookmark.more." + bookmark.id.uuidString());
  more->set_has_frame(false);
  more->set_size_request(moreButtonWidth, moreButtonHeight);
  more->set_valign(Gtk::Align::START);
  more->set_hexpand(summaryWidth <= 0);
  auto* dots = Gtk::make_managed<Gtk::Label>(AppLanguage::localized("..."));
  dots->set_halign(Gtk::Align::END);
  dots->set_valign(Gtk::Align::START);
  styleLabel(*dots, colors.secondaryText, ReaderCatalogFaces::bookmarkMore);
  more->set_child(*dots);
  applyWidgetCss(*more, "button { background: none; border: none; box-shadow: none; padding: 8px 14px 0 0; }");
  // The button shows nothing but dots, so a screen reader needs words for it.
  setAccessibleLabel(*more, AppLanguage::localized("reader.bookmarkMore"));
  // The handlers hold their own copy of the bookmark, so they do not depend on the list the card
  // was built from.
  more->signal_clicked().connect([this, bookmark] { owner.showActions(bookmark); });
  card->append(*more);

  auto tap = Gtk::GestureClick::create();
  tap->signal_released().connect([this, bookmark](int presses, double x, double) {
    // The second release of a double click counts 2 and is passed over, so the bookmark is not
    // opened twice.
    if (presses == 1) handleBookmarkTap(bookmark, x);
  });
  card->add_controller(tap);
  return card;
}

} // namespace reader
