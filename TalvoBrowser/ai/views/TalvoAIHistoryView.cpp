/*
 * Lists the recorded chats that match a search, and shows a single chat in a dialog panel. Typed
 * text goes to the model; a state change whose search differs from the one last drawn rebuilds the
 * rows from the store's history. Deleting goes to the store, and its history signal leads to the
 * same rebuild. The model owns the search text and the field mirrors it, with a flag to stop
 * echoes. The panel keeps its own copy of a chat, so it doesn't depend on the list's rows.
 */
#include "ai/views/TalvoAIHistoryView.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>

#include <memory>

#include "app/icons/SystemSymbol.h"
#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"

namespace {

constexpr const char* separator = " \u00B7 ";
// ICU takes a date as milliseconds since 1970, while the interval here is in seconds: 1.5 becomes
// 1500.0.
constexpr double millisecondsPerSecond = 1000.0;
constexpr int searchPaddingX = 20;
constexpr int searchPaddingY = 12;
constexpr int emptyIconSize = 48;
constexpr int detailPadding = 22;

} // namespace

// Gives an empty string when ICU can't supply a format; a row's detail then simply ends after its
// last separator.
std::string talvoAIHistoryDate(const foundation::Date& date, const std::string& localeTag) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(localeTag, status);
  // A language tag that ICU refuses still yields a date, formatted by the root locale.
  if (U_FAILURE(status)) locale = icu::Locale::getRoot();
  // ICU passes ownership of the new format to the caller, and the unique_ptr frees it on both ways
  // out.
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, locale));
  if (!format) return {};
  icu::UnicodeString text;
  format->format(date.timeIntervalSince1970() * millisecondsPerSecond, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

// The language tag is read at the time of the call, so a row keeps its date format until refresh()
// builds it again.
std::string talvoAIHistoryRowDetail(const TalvoAIHistoryEntry& entry) {
  return entry.providerName + separator + entry.model + separator +
         talvoAIHistoryDate(entry.createdAt, AppLanguage::currentTag());
}

// Builds the fixed widgets once, then lets applyTexts() run the first refresh(). An empty callback
// is accepted: a click on a row then does nothing.
TalvoAIHistoryView::TalvoAIHistoryView(TalvoAICenterModel& m, std::function<void(const TalvoAIHistoryEntry&)> o)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), model(m), open(std::move(o)) {
  set_name("ai.history");
  set_vexpand(true);
  search.set_name("ai.history.search");
  search.add_css_class("ai-search");
  search.set_margin_start(searchPaddingX);
  search.set_margin_end(searchPaddingX);
  search.set_margin_top(searchPaddingY);
  search.set_margin_bottom(searchPaddingY);
  // Setting the field from the model emits the same signal as typing, and syncingSearch keeps that
  // echo away from the model. track_obj ends the connection together with the view.
  search.signal_changed().connect(sigc::track_obj(
      [this] {
        if (!syncingSearch) model.setHistorySearch(search.get_text());
      },
      *this));
  append(search);

  showSymbol(emptyIcon, SystemSymbol::clock, emptyIconSize);
  emptyIcon.add_css_class("talvo-fg-mutedText");
  emptyTitle.set_name("ai.history.emptyTitle");
  emptyTitle.add_css_class("ai-muted");
  emptyTitle.add_css_class("title-3");
  emptyBox.set_valign(Gtk::Align::CENTER);
  emptyBox.append(emptyIcon);
  emptyBox.append(emptyTitle);
  rows.set_margin_start(searchPaddingX);
  rows.set_margin_end(searchPaddingX);
  rows.set_margin_bottom(searchPaddingY);
  // With no horizontal scrolling the rows must fit the view's width, so a long title is cut with
  // an ellipsis instead of widening the list.
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller.set_child(rows);
  // refresh() chooses the page by these names, so a change here must be made there too.
  body.add(emptyBox, "empty");
  body.add(scroller, "list");
  body.set_vexpand(true);
  append(body);

  connections.add(model.store().signalHistoryChanged().connect([this] { refresh(); }));
  // The chats' folded texts are ready before the first keystroke.
  signal_map().connect([this] {
    // The idle call lets the mapping finish before the texts are prepared, and track_obj cancels
    // it if the view is destroyed first.
    Glib::signal_idle().connect_once(sigc::track_obj([this] { searcher.prepare(model.store().history()); }, *this));
  });
  connections.add(model.stateChanged.connect([this] {
    // Only the search text matters here.
    if (search.get_text().raw() != model.historySearch()) {
      syncingSearch = true;
      search.set_text(model.historySearch());
      syncingSearch = false;
    }
    // Rows made for "ab" stay as they are while the model's search is still "ab", whatever else in
    // its state changed; a move to "abc" rebuilds them. Before the first refresh shownSearch holds
    // no value, which differs even from an empty search.
    if (shownSearch != model.historySearch()) refresh();
  }));
  applyTexts();
}

TalvoAIHistoryView::~TalvoAIHistoryView() = default;

// Drops the rows and makes new ones, so widgets of an earlier list must not be kept across this
// call. The search is noted first, which is what lets the state handler skip needless rebuilds.
void TalvoAIHistoryView::refresh() {
  shownSearch = model.historySearch();
  const auto entries = searcher.filtered(model.store().history(), model.historySearch());
  // The untrimmed text decides: a search of only spaces that lists nothing says "no results".
  emptyTitle.set_text(model.historySearch().empty() ? AppLanguage::localized("ai.history.empty")
                                                    : AppLanguage::localized("ai.history.noResults"));
  body.set_visible_child(entries.empty() ? "empty" : "list");
  while (auto* child = rows.get_first_child()) rows.remove(*child);
  for (const auto& entry : entries) {
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->add_css_class("ai-history-row");
    button->set_hexpand(true);
    button->set_name("ai.history.row." + entry.id.uuidString());
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
    auto* titleLabel = Gtk::make_managed<Gtk::Label>(entry.pageTitle);
    titleLabel->add_css_class("ai-history-title");
    titleLabel->set_xalign(0);
    titleLabel->set_single_line_mode(true);
    titleLabel->set_ellipsize(Pango::EllipsizeMode::END);
    auto* detailLabel = Gtk::make_managed<Gtk::Label>(talvoAIHistoryRowDetail(entry));
    detailLabel->add_css_class("ai-history-meta");
    detailLabel->add_css_class("ai-muted");
    detailLabel->set_xalign(0);
    detailLabel->set_single_line_mode(true);
    detailLabel->set_ellipsize(Pango::EllipsizeMode::END);
    texts->append(*titleLabel);
    texts->append(*detailLabel);
    button->set_child(*texts);
    // The handler holds a copy of the entry because the filtered list ends with refresh(). Calling
    // a copy of the callback keeps the function alive until it returns, even if the member goes
    // away meanwhile.
    button->signal_clicked().connect([this, entry] {
      if (auto show = open) show(entry);
    });
    // Shared by the row's button and the context menu. It keeps the id by value, as the entry it
    // came from won't outlive refresh().
    auto remove = [this, id = entry.id] {
      // After the click: deleting rebuilds the rows, this one among them.
      Glib::signal_idle().connect_once(sigc::track_obj([this, id] { model.store().deleteHistoryEntry(id); }, *this));
    };
    auto* deleteButton = Gtk::make_managed<Gtk::Button>();
    showSymbol(*deleteButton, SystemSymbol::trash);
    deleteButton->add_css_class("flat");
    deleteButton->set_valign(Gtk::Align::CENTER);
    deleteButton->set_name("ai.history.delete." + entry.id.uuidString());
    // The button shows just a symbol, so screen readers need this name for it.
    setAccessibleLabel(*deleteButton, AppLanguage::localized("common.delete"));
    palvik::setTooltip(*deleteButton, AppLanguage::localized("common.delete"));
    deleteButton->signal_clicked().connect(remove);

    auto* popover = Gtk::make_managed<Gtk::Popover>();
    auto* menuDelete = Gtk::make_managed<Gtk::Button>(AppLanguage::localized("common.delete"));
    menuDelete->add_css_class("flat");
    menuDelete->set_name("ai.history.menuDelete." + entry.id.uuidString());
    menuDelete->signal_clicked().connect([popover, remove] {
      popover->popdown();
      remove();
    });
    popover->set_child(*menuDelete);
    popover->set_has_arrow(false);
    // A popover attached this way isn't managed by the button as an ordinary child, so it has to
    // be detached by hand when the button is destroyed.
    popover->set_parent(*button);
    button->signal_destroy().connect([popover] { popover->unparent(); });
    auto secondary = Gtk::GestureClick::create();
    secondary->set_button(GDK_BUTTON_SECONDARY);
    // The click's position is relative to the button, which is also the popover's parent, so it
    // needs no conversion. A click at 12.7, 8.2 points the menu at the one-pixel square at 12, 8.
    secondary->signal_pressed().connect([popover](int, double x, double y) {
      popover->set_pointing_to(Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), 1, 1));
      popover->popup();
    });
    button->add_controller(secondary);
    line->append(*button);
    line->append(*deleteButton);
    rows.append(*line);
  }
}

// The refresh comes along because the rows hold translated labels and dates in the app language.
void TalvoAIHistoryView::applyTexts() {
  search.set_placeholder_text(AppLanguage::localized("ai.history.search"));
  setAccessibleLabel(search, AppLanguage::localized("ai.history.search"));
  refresh();
}

// The parameter is moved into `shown`, so the body must read `shown` and not `entry`. Both
// callbacks are called without a test and must not be empty.
TalvoAIHistoryDetail::TalvoAIHistoryDetail(TalvoAIHistoryEntry entry, std::function<void()> openPage,
                                           std::function<void()> close)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 12), shown(std::move(entry)) {
  set_name("ai.history.detail");
  property_accessible_role() = Gtk::Accessible::Role::DIALOG;
  setAccessibleModal(*this, true);
  setAccessibleLabel(*this, shown.pageTitle);
  add_css_class("ai-panel");
  title.set_text(shown.pageTitle);
  title.add_css_class("ai-detail-title");
  title.set_xalign(0);
  title.set_wrap(true);
  // The limit of two lines takes effect together with wrapping and the ellipsis; a longer title is
  // cut at the end of the second line.
  title.set_lines(2);
  title.set_ellipsize(Pango::EllipsizeMode::END);
  title.set_margin_top(detailPadding);
  detail.set_text(AppLanguage::localized("ai.history.detail {} {}", shown.providerName, shown.model));
  detail.add_css_class("ai-caption");
  detail.add_css_class("ai-muted");
  detail.set_xalign(0);
  for (auto* label : {&title, &detail}) {
    label->set_margin_start(detailPadding);
    label->set_margin_end(detailPadding);
  }
  for (const auto& message : shown.messages) messages.append(*Gtk::make_managed<TalvoAIMessageBubble>(message));
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller.set_overlay_scrolling(false);
  scroller.set_child(messages);
  scroller.set_vexpand(true);
  scroller.set_margin_start(detailPadding);
  scroller.set_margin_end(detailPadding);
  openButton.set_label(AppLanguage::localized("ai.history.openPage"));
  openButton.set_name("ai.history.openPage");
  openButton.add_css_class("ai-text-button");
  openButton.signal_clicked().connect([openPage = std::move(openPage)] { openPage(); });
  closeButton.set_label(AppLanguage::localized("common.close"));
  closeButton.set_name("ai.history.close");
  closeButton.add_css_class("ai-text-button");
  closeButton.signal_clicked().connect([close = std::move(close)] { close(); });
  auto* spacer = Gtk::make_managed<Gtk::Box>();
  // Takes up the free width, which puts the two buttons at opposite ends.
  spacer->set_hexpand(true);
  actions.append(openButton);
  actions.append(*spacer);
  actions.append(closeButton);
  actions.set_margin_start(detailPadding);
  actions.set_margin_end(detailPadding);
  actions.set_margin_bottom(detailPadding);
  append(title);
  append(detail);
  append(scroller);
  append(actions);
}
