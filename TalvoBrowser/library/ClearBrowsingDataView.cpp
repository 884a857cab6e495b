/*
 * Builds the clear-data sheet as a GTK card and takes a clearing from the press to the notice. A
 * row click changes the selection or the redirect manager; the Clear button goes through
 * requestClearing to startClearing, which hands a request to the clear closure, and the completion
 * comes back through finishClearing and two timers. The widgets mirror selected, clearing,
 * showComplete and lastResult, and refresh copies these to them, so a change to one needs a
 * refresh after it. The run number ties completions and timers to the press they came from.
 */
#include "library/ClearBrowsingDataView.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/style/Accessibility.h"
#include "app/style/KeyShortcuts.h"
#include "app/style/WidgetCss.h"
#include "language/AppLanguage.h"
#include "palvik/ColorSchemeMonitor.h"
#include "palvik/TalvoPalette.h"
#include "palvik/Tooltip.h"
#include "web/redirect/ExternalRedirectManager.h"

namespace {

constexpr int cardMaximum = 680;
// Room around the card for its shadow, inside the layer's clip.
constexpr int shadowRoom = 20;
constexpr int cardSideInset = 14;
constexpr int cardTopInset = 18;
constexpr int cardBottomInset = 20;
constexpr int spinnerSize = 112;
// The turning tile needs its diagonal, and its shadow, to stay whole.
constexpr int spinnerCanvas = 168;
constexpr int spinnerIconSize = 38;
constexpr int spinnerPreferredTop = 412;
constexpr int spinnerBottomRoom = 20;
constexpr double spinnerCornerRadius = 28;
// One full turn of the spinner.
constexpr double spinPeriodSeconds = 1.15;
constexpr int rowHeight = 90;
constexpr int clearButtonHeight = 54;
// Around the Clear button, and under the list that ends above it.
constexpr int clearButtonMargin = 18;
constexpr int markSize = 22;
constexpr int switchWidth = 54;
constexpr int switchHeight = 32;
constexpr int switchKnobInset = 3;

// Fixed colours of the sheet.
constexpr palvik::Rgba accent{196, 64, 40, 1};          // selection mark, switch on, active clear button
constexpr palvik::Rgba inactiveClear{184, 191, 199, 1}; // clear button with nothing selected
constexpr palvik::Rgba noticeFill{36, 36, 38, 0.82};

// Rgba holds its colour channels as 0 to 255 but its alpha as 0 to 1, while Cairo wants all four
// as 0 to 1, so alpha is passed on undivided.
void setSource(const Cairo::RefPtr<Cairo::Context>& cr, palvik::Rgba color) {
  cr->set_source_rgba(color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha);
}

void roundedRectangle(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width, double height,
                      double radius) {
  // A radius above half the shorter side would make the corner arcs overlap, so it is capped
  // there; a radius of exactly half the height gives the pill shape drawSwitch asks for.
  radius = std::min({radius, width / 2, height / 2});
  // Without a new sub-path Cairo would draw a line from the last current point to the first arc.
  // The four arcs then run clockwise from the top right corner, and Cairo joins them with the
  // straight sides.
  cr->begin_new_sub_path();
  cr->arc(x + width - radius, y + radius, radius, -std::numbers::pi / 2, 0);
  cr->arc(x + width - radius, y + height - radius, radius, 0, std::numbers::pi / 2);
  cr->arc(x + radius, y + height - radius, radius, std::numbers::pi / 2, std::numbers::pi);
  cr->arc(x + radius, y + radius, radius, std::numbers::pi, 3 * std::numbers::pi / 2);
  cr->close_path();
}

const char* rowWidgetName(ClearDataRow row) {
  switch (row) {
  case ClearDataRow::cache: return "clearData.cache";
  case ClearDataRow::siteData: return "clearData.siteData";
  case ClearDataRow::history: return "clearData.history";
  case ClearDataRow::redirectBlocking: return "clearData.redirectBlocking";
  }
  return "clearData.row";
}

} // namespace

ClearingClock ClearingClock::system() {
  // The steady clock never goes backwards, so a change of the system time during a run can't
  // distort the elapsed time that finishClearing works out.
  return ClearingClock{
      .now = [] { return std::chrono::steady_clock::now(); },
      .after = [](std::chrono::milliseconds delay,
                  std::function<void()> callback) { return runtime::runAfter(delay, std::move(callback)); },
  };
}

// A 400 × 700 area gives a 372 × 662 card; a 1000 × 1000 area gives 680 × 680. An area smaller
// than the insets gives zero, not a negative size.
PanelSize clearDataCardSize(int areaWidth, int areaHeight) {
  return PanelSize{std::clamp(areaWidth - 2 * cardSideInset, 0, cardMaximum),
                   std::clamp(areaHeight - cardTopInset - cardBottomInset, 0, cardMaximum)};
}

// The preferred top holds from a card height of 544 up (412 + 112 + 20). A card 500 high puts the
// spinner at 368, and one too short even for the spinner and its room puts it at 0.
int clearDataSpinnerTop(int cardHeight) {
  return std::clamp(cardHeight - spinnerSize - spinnerBottomRoom, 0, spinnerPreferredTop);
}

ClearBrowsingDataView::ClearBrowsingDataView(std::optional<std::string> currentHost,
                                             std::optional<std::string> currentURL, ExternalRedirectManager& redirects,
                                             ClearBrowsingDataActions actions, palvik::ColorScheme colorScheme,
                                             ClearingClock clock)
    : host(std::move(currentHost)), url(std::move(currentURL)), redirects(redirects), actions(std::move(actions)),
      scheme(colorScheme),
      clock(std::move(clock)), rows{Row(ClearDataRow::cache), Row(ClearDataRow::siteData), Row(ClearDataRow::history),
                                    Row(ClearDataRow::redirectBlocking)},
      panelLayer(
          cardFrame,
          [](int width, int height) {
            // The layer's size includes the margin that buildContent sets on cardFrame, so
            // shadowRoom is added on both sides here to leave the card itself at exactly
            // clearDataCardSize. The two uses of shadowRoom have to change together.
            const auto size = clearDataCardSize(width, height);
            return PanelSize{size.width + 2 * shadowRoom, size.height + 2 * shadowRoom};
          },
          palvik::Rgba{255, 255, 255, 0.15}) {
  set_hexpand(true);
  set_vexpand(true);
  set_name("clearData");
  append(panelLayer);
  // The widgets must be in place before the calls below: applyColors walks the children of options
  // to style them, and finds only what buildContent has already appended.
  buildContent();

  // Done and Escape stay on while clearing: the run goes on without the sheet.
  dismissOnEscape(*this, [this] { this->actions.dismiss(); });
  // Blocking can also change outside this sheet, and the redirect row keeps no copy of it; the
  // refresh makes that row read the manager again.
  redirectConnection = redirects.stateChanged.connect([this] { refresh(); });
  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  schemeConnection = palvik::ColorSchemeMonitor::shared().signalChanged().connect(
      [this](palvik::ColorScheme next) { setColorScheme(next); });
  applyTexts();
  applyColors();
  refresh();
}

ClearBrowsingDataView::~ClearBrowsingDataView() {
  // Ending the token first makes a completion that arrives later answer false instead of reaching
  // into a destroyed sheet. The run itself isn't stopped by this.
  lifetime.end();
  setSpinning(false);
}

// The order of the add_overlay calls is the stacking order: the progress layer has to come after
// the list and the Clear button to cover them, and the spinner after the progress layer so that it
// isn't dimmed.
void ClearBrowsingDataView::buildContent() {
  cardFrame.set_margin(shadowRoom);
  cardFrame.append(card);
  card.set_hexpand(true);
  card.set_vexpand(true);
  card.set_name("clearData.card");
  card.add_css_class("talvo-clear-card");
  // Clips the children to the rounded corners that the style sheet gives the card; without it the
  // square progress layer would show past them.
  card.set_overflow(Gtk::Overflow::HIDDEN);
  setAccessibleModal(card, true);

  scroller.set_name("clearData.content");
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller.set_child(content);
  // The list ends above the Clear button, so no row ever lies under it.
  scroller.set_margin_bottom(clearButtonHeight + 2 * clearButtonMargin);
  card.set_child(scroller);

  content.set_margin_start(18);
  content.set_margin_end(18);
  content.set_margin_top(48);
  content.set_margin_bottom(clearButtonMargin);

  title.add_css_class("talvo-clear-title");
  title.set_justify(Gtk::Justification::CENTER);
  title.set_wrap(true);
  content.append(title);

  // The host and the URL are set here once, since neither changes during the sheet's life; the
  // translated label above them is filled in by applyTexts. An absent or empty URL adds no label,
  // so the site card has no blank line.
  if (host) {
    siteCard.set_name("clearData.currentSite");
    siteCard.add_css_class("talvo-clear-site");
    siteCard.set_margin_top(16);
    siteCard.set_margin_bottom(32);
    siteLabel.add_css_class("talvo-clear-site-label");
    siteLabel.set_xalign(0);
    hostLabel.set_name("clearData.host");
    hostLabel.add_css_class("talvo-clear-host");
    hostLabel.set_xalign(0);
    hostLabel.set_ellipsize(Pango::EllipsizeMode::END);
    hostLabel.set_single_line_mode(true);
    hostLabel.set_text(*host);
    siteCard.append(siteLabel);
    siteCard.append(hostLabel);
    if (url && !url->empty()) {
      urlLabel.set_name("clearData.url");
      urlLabel.add_css_class("talvo-clear-url");
      urlLabel.set_xalign(0);
      urlLabel.set_ellipsize(Pango::EllipsizeMode::END);
      urlLabel.set_single_line_mode(true);
      urlLabel.set_text(*url);
      siteCard.append(urlLabel);
    }
    content.append(siteCard);
  } else {
    allSitesSpace.set_size_request(-1, 24);
    content.append(allSitesSpace);
  }

  prompt.add_css_class("talvo-clear-prompt");
  prompt.set_justify(Gtk::Justification::CENTER);
  prompt.set_wrap(true);
  content.append(prompt);

  options.add_css_class("talvo-clear-options");
  options.set_overflow(Gtk::Overflow::HIDDEN);
  options.set_margin_top(24);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    // A separator goes before each row but the first, so four rows get three lines and none at the
    // outer edges.
    if (i > 0) {
      auto* separator = Gtk::make_managed<Gtk::Box>();
      separator->add_css_class("talvo-clear-separator");
      separator->set_size_request(-1, 1);
      options.append(*separator);
    }
    buildRow(rows[i]);
    options.append(rows[i].button);
  }
  content.append(options);

  close.set_name("clearData.close");
  close.add_css_class("talvo-clear-close");
  close.set_child(closeIcon);
  close.set_size_request(48, 48);
  close.set_halign(Gtk::Align::END);
  close.set_valign(Gtk::Align::START);
  close.set_margin_top(13);
  close.set_margin_end(16);
  close.signal_clicked().connect([this] { actions.dismiss(); });
  card.add_overlay(close);

  clearButton.set_name("clearData.clear");
  clearButton.add_css_class("talvo-clear-action");
  clearLabel.add_css_class("talvo-clear-action-label");
  clearButton.set_child(clearLabel);
  clearButton.set_size_request(-1, clearButtonHeight);
  clearButton.set_valign(Gtk::Align::END);
  clearButton.set_margin_start(clearButtonMargin);
  clearButton.set_margin_end(clearButtonMargin);
  clearButton.set_margin_bottom(clearButtonMargin);
  // Goes to requestClearing, not straight to startClearing, so that a selection with history is
  // confirmed first.
  clearButton.signal_clicked().connect([this] { requestClearing(); });
  card.add_overlay(clearButton);

  // The dimmed layer takes the presses made while clearing.
  progress.set_name("clearData.progress");
  progress.add_css_class("talvo-clear-progress");
  progress.set_hexpand(true);
  progress.set_vexpand(true);
  progress.set_focusable(true);
  card.add_overlay(progress);

  spinner.set_content_width(spinnerCanvas);
  spinner.set_content_height(spinnerCanvas);
  // Lets presses on the turning tile fall through to the progress layer below it, which is there
  // to take them.
  spinner.set_can_target(false);
  spinner.set_draw_func(
      [this](const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) { drawSpinner(cr, width, height); });
  card.add_overlay(spinner);
  card.signal_get_child_position().connect(
      [this](Gtk::Widget* child, Gdk::Rectangle& place) {
        // False leaves the other overlay children to GTK's own placement by alignment and margins.
        // The handler is connected to run before that default one, so its true answer for the
        // spinner is the one that counts.
        if (child != &spinner) return false;
        // The canvas is larger than the tile by 28 on each side ((168 - 112) / 2), so it starts 28
        // above the wanted top: on a card 680 high the tile sits at 412 and the canvas at 384.
        const int margin = (spinnerCanvas - spinnerSize) / 2;
        place = Gdk::Rectangle((card.get_width() - spinnerCanvas) / 2, clearDataSpinnerTop(card.get_height()) - margin,
                               spinnerCanvas, spinnerCanvas);
        return true;
      },
      false);

  notice.set_name("clearData.notice");
  notice.add_css_class("talvo-clear-notice");
  notice.set_valign(Gtk::Align::END);
  notice.set_halign(Gtk::Align::CENTER);
  notice.set_margin_bottom(56);
  notice.set_size_request(176, 46);
  // The notice only informs, so presses on it reach what lies below, such as the Clear button it
  // may overlap.
  notice.set_can_target(false);
  notice.set_wrap(true);
  notice.set_justify(Gtk::Justification::CENTER);
  card.add_overlay(notice);
}

// The draw and click closures keep a reference to the row. That holds because rows is a fixed
// array inside the view; keeping rows in a container that moves its elements would leave these
// references dangling.
void ClearBrowsingDataView::buildRow(Row& row) {
  const auto type = clearDataType(row.kind);
  row.button.set_name(rowWidgetName(row.kind));
  row.button.add_css_class("talvo-clear-row");
  row.button.set_has_frame(false);
  row.layout.set_margin_start(16);
  row.layout.set_margin_end(16);
  row.layout.set_size_request(-1, rowHeight);
  row.texts.set_hexpand(true);
  row.texts.set_valign(Gtk::Align::CENTER);
  row.title.add_css_class("talvo-clear-row-title");
  row.title.set_xalign(0);
  row.description.add_css_class("talvo-clear-row-description");
  row.description.set_xalign(0);
  row.description.set_wrap(true);
  row.description.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  row.texts.append(row.title);
  row.texts.append(row.description);
  row.layout.append(row.texts);

  // A row without a data type is the redirect row: it gets a switch because it acts at once, while
  // the others get a mark for a choice that waits for the Clear button.
  const bool isSwitch = !type;
  row.control.set_content_width(isSwitch ? switchWidth : markSize);
  row.control.set_content_height(isSwitch ? switchHeight : markSize);
  row.control.set_valign(Gtk::Align::CENTER);
  // The drawn control handles no input of its own, so a press on it counts as a press on the whole
  // row button.
  row.control.set_can_target(false);
  row.control.set_draw_func([this, &row, isSwitch](const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
    if (isSwitch)
      drawSwitch(cr, width, height, isRowOn(row.kind));
    else
      drawMark(cr, isRowOn(row.kind));
  });
  row.layout.append(row.control);
  row.button.set_child(row.layout);
  row.button.signal_clicked().connect([this, &row] {
    if (const auto kind = clearDataType(row.kind))
      toggleSelection(*kind);
    else
      toggleRedirectBlocking();
  });
}

// The redirect row has no entry in selected. Its state is asked from the manager each time: for
// the shown host if there is one, otherwise for the rule covering all sites.
bool ClearBrowsingDataView::isRowOn(ClearDataRow row) const {
  if (const auto type = clearDataType(row)) return selected.contains(*type);
  return host ? redirects.isBlocked(*host) : redirects.blocksAllSites();
}

void ClearBrowsingDataView::toggleSelection(TalvoClearDataType type) {
  if (clearing) return;
  // erase returns how many elements it removed, so zero means the kind wasn't selected and has to
  // be added. Removing the last kind is allowed; refresh then turns the Clear button off.
  if (!selected.erase(type)) selected.insert(type);
  refresh();
}

// There is no refresh call here, because the stateChanged connection made in the constructor
// brings it. The selection stays as it is, so this row alone never enables the Clear button.
void ClearBrowsingDataView::toggleRedirectBlocking() {
  if (clearing) return;
  // The manager saves at once and tells every observer, this sheet included.
  if (host)
    redirects.setBlocked(!redirects.isBlocked(*host), *host);
  else
    redirects.setBlocksAllSites(!redirects.blocksAllSites());
}

void ClearBrowsingDataView::requestClearing() {
  if (selected.empty() || clearing) return;
  // Without history the run starts at once. With it, the run starts only from the confirmation's
  // callback, and nothing in the sheet's state changes while the question is open.
  if (!selected.contains(TalvoClearDataType::history)) return startClearing();
  const DestructiveConfirmation::Texts texts{
      AppLanguage::localized("clear.confirmHistory.title"),
      AppLanguage::localized(host ? "clear.confirmHistory.siteMessage" : "clear.confirmHistory.message"),
      AppLanguage::localized("clear.action")};
  historyConfirmation.ask(*this, "clearData.confirm", texts, [this] { startClearing(); });
}

void ClearBrowsingDataView::startClearing() {
  // Checked again because the confirmation's callback comes later than the checks in
  // requestClearing, and because this method is public and can be called directly.
  if (selected.empty() || clearing) return;
  // The state, the run number and the start time are all set before the clear closure is called. A
  // closure that completes at once would otherwise meet clearing still false in finishClearing,
  // its result would be dropped, and the progress would stay up.
  clearing = true;
  showComplete = false;
  // The last run's notice may still be showing; its timer is dropped, and the new run number makes
  // that timer's callback do nothing even if it should still fire.
  noticeEnd.cancel();
  const auto thisRun = ++run;
  const auto startedAt = clock.now();
  refresh();
  // The request carries no host: the window clears the one this sheet shows.
  actions.clear(clearBrowsingDataRequest(host.has_value(), selected),
                lifetime.guard([this, thisRun, startedAt](ClearBrowsingDataResult result) {
                  finishClearing(thisRun, startedAt, result);
                  // True says the sheet was still there to take the news. It doesn't say that
                  // finishClearing used the result, which it ignores for an old run.
                  return true;
                }));
}

void ClearBrowsingDataView::finishClearing(std::uint64_t finishedRun, std::chrono::steady_clock::time_point startedAt,
                                           ClearBrowsingDataResult result) {
  // Drops a result that belongs to an earlier run, and one that arrives after this run's progress
  // has already ended.
  if (finishedRun != run || !clearing) return;
  // Work that took 250 ms waits 650 ms more; work that took 2 s waits zero, but still goes through
  // the timer, so the end of the progress takes one path for quick and slow work. A failure is
  // held back in the same way.
  const auto wait = remainingClearingDisplay(clock.now() - startedAt);
  progressEnd = clock.after(wait, [this, finishedRun, result] {
    if (finishedRun != run) return;
    // clearing stays true through the wait, so rows and the Clear button remain locked until the
    // notice appears. For quick work that is 900 ms after the press, and the notice goes 1400 ms
    // later, at about 2300 ms.
    clearing = false;
    showComplete = true;
    lastResult = result;
    refresh();
    noticeEnd = clock.after(clearNoticeDuration, [this, finishedRun] {
      // A newer run owns the notice now.
      if (finishedRun != run) return;
      showComplete = false;
      refresh();
    });
  });
}

// Sets the widgets from the current state alone, so calling it again without a change does no
// harm. It has to stay free of calls that change the selection or the run, since signals and
// timers call it at various moments.
void ClearBrowsingDataView::refresh() {
  for (auto& row : rows) {
    const bool on = isRowOn(row.kind);
    // The mark and the switch are only painted, which tells a screen reader nothing, so the row's
    // state is also given as accessible properties. The value text is translated, which is why a
    // language change has to come through here too.
    setAccessibleSelected(row.button, on);
    const std::string value = AppLanguage::localized(on ? "common.on" : "common.off");
    // This GTK call takes a variable list of property and value pairs, and the final -1 ends it;
    // without it GTK would read past the arguments.
    gtk_accessible_update_property(GTK_ACCESSIBLE(row.button.gobj()), GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT, value.c_str(),
                                   -1);
    // The control's draw function calls isRowOn when it paints, so a new state shows only after a
    // redraw is asked for.
    row.control.queue_draw();
  }
  // Both are needed to lock the list during a run: the first stops the pointer, the second the
  // keyboard focus.
  scroller.set_can_target(!clearing);
  scroller.set_can_focus(!clearing);
  clearButton.set_sensitive(!selected.empty() && !clearing);
  // The grey look depends on an empty selection alone. During a run the button is insensitive as
  // well, but keeps its accent colour under the dimming layer.
  if (selected.empty())
    clearButton.add_css_class("talvo-clear-inactive");
  else
    clearButton.remove_css_class("talvo-clear-inactive");
  progress.set_visible(clearing);
  spinner.set_visible(clearing);
  setSpinning(clearing);
  notice.set_visible(showComplete);
  notice.set_text(AppLanguage::localized(std::string(clearNoticeKey(lastResult))));
  // Comes after set_visible, since a hidden widget can't take the focus. It moves the focus off
  // the row or button last used, so that key presses don't go on acting there.
  if (clearing) progress.grab_focus();
}

// Runs once from the constructor and again after each language change. The host and the URL aren't
// touched, as they aren't translated.
void ClearBrowsingDataView::applyTexts() {
  title.set_text(AppLanguage::localized("menu.clearData"));
  siteLabel.set_text(AppLanguage::localized("clear.currentDomain"));
  prompt.set_text(AppLanguage::localized("clear.prompt"));
  for (auto& row : rows) {
    row.title.set_text(AppLanguage::localized(std::string(clearRowTitleKey(row.kind))));
    row.description.set_text(AppLanguage::localized(std::string(clearRowDescriptionKey(row.kind, host.has_value()))));
    // The accessible label and description are read back from the labels, so they must be set
    // after them to match the text on screen.
    setAccessibleLabel(row.button, row.title.get_text());
    setAccessibleDescription(row.button, row.description.get_text());
  }
  const std::string done = AppLanguage::localized("common.done");
  palvik::setTooltip(close, done);
  setAccessibleLabel(close, done);
  clearLabel.set_text(AppLanguage::localized("clear.action"));
  setAccessibleLabel(progress, AppLanguage::localized("clear.clearing"));
  notice.set_text(AppLanguage::localized(std::string(clearNoticeKey(lastResult))));
  // The on and off values of the rows are translated in refresh, not here, so they would stay in
  // the old language without this call.
  refresh();
}

void ClearBrowsingDataView::setColorScheme(palvik::ColorScheme next) {
  scheme = next;
  applyColors();
}

// Fills one style sheet with the colours of the current scheme and gives it to each listed widget.
// A new widget with a talvo-clear class has to be added to the list below as well, or its rules
// won't be applied to it. In the format string a doubled brace stands for one brace of CSS.
void ClearBrowsingDataView::applyColors() {
  const bool dark = scheme == palvik::ColorScheme::dark;
  panelLayer.setBackdrop(dark ? palvik::Rgba{0, 0, 0, 1} : palvik::Rgba{255, 255, 255, 0.15});
  const auto color = [this](const PaletteColor& c) { return c.resolved(scheme).css(); };
  const std::string css = fmt::format(
      ".talvo-clear-card {{ background-color: {panel}; border-radius: 30px; box-shadow: 0 0 20px rgba(0,0,0,0.28); }}\n"
      ".talvo-clear-title {{ color: {text}; font-size: 15pt; font-weight: 900; }}\n"
      ".talvo-clear-site {{ background-color: {control}; border: 0.5px solid {border}; border-radius: 20px; "
      "padding: 14px; }}\n"
      ".talvo-clear-site-label {{ color: {muted}; font-size: 12pt; font-weight: bold; }}\n"
      ".talvo-clear-host {{ color: {text}; font-size: 17pt; font-weight: bold; }}\n"
      ".talvo-clear-url {{ color: {muted}; font-size: 12pt; }}\n"
      ".talvo-clear-prompt {{ color: {muted}; font-size: 12pt; font-weight: 500; }}\n"
      ".talvo-clear-options {{ background-color: {control}; border-radius: 26px; }}\n"
      ".talvo-clear-separator {{ background-color: {border}; min-height: 1px; }}\n"
      "button.talvo-clear-row {{ background: none; border: none; box-shadow: none; border-radius: 0; padding: 0; }}\n"
      "button.talvo-clear-row:hover {{ background-color: alpha({text}, 0.04); }}\n"
      "button.talvo-clear-row:focus-visible {{ outline: 2px solid {accent}; outline-offset: -2px; }}\n"
      ".talvo-clear-row-title {{ color: {text}; font-size: 15pt; font-weight: bold; }}\n"
      ".talvo-clear-row-description {{ color: {muted}; font-size: 12pt; }}\n"
      "button.talvo-clear-close {{ background: {control}; background-image: none; border-radius: 9999px; border: none; "
      "box-shadow: none; padding: 0; min-width: 48px; min-height: 48px; color: {text}; }}\n"
      "button.talvo-clear-action {{ background: {accent}; background-image: none; border-radius: 9999px; border: none; "
      "box-shadow: none; }}\n"
      "button.talvo-clear-action.talvo-clear-inactive {{ background: {inactive}; }}\n"
      ".talvo-clear-action-label {{ color: white; font-size: 15pt; font-weight: bold; }}\n"
      ".talvo-clear-progress {{ background-color: rgba(0,0,0,0.28); }}\n"
      ".talvo-clear-notice {{ background-color: {notice}; color: white; font-size: 15pt; font-weight: 500; "
      "border-radius: 9999px; padding: 0 22px; box-shadow: 0 0 12px rgba(0,0,0,0.22); }}\n",
      fmt::arg("panel", color(TalvoPalette::panel)), fmt::arg("text", color(TalvoPalette::text)),
      fmt::arg("muted", color(TalvoPalette::mutedText)), fmt::arg("control", color(TalvoPalette::control)),
      fmt::arg("border", color(TalvoPalette::controlBorder)), fmt::arg("accent", accent.css()),
      fmt::arg("inactive", inactiveClear.css()), fmt::arg("notice", noticeFill.css()));
  std::vector<Gtk::Widget*> styled{&card,    &title, &siteCard,    &siteLabel,  &hostLabel, &urlLabel, &prompt,
                                   &options, &close, &clearButton, &clearLabel, &progress,  &notice};
  // Despite the variable's name, the children of options are the row buttons as well as the lines
  // between them. This is how the button.talvo-clear-row rules get to the rows; their labels lie
  // deeper and are added one by one after it.
  for (auto* separator = options.get_first_child(); separator; separator = separator->get_next_sibling())
    styled.push_back(separator);
  for (auto& row : rows) {
    styled.push_back(&row.title);
    styled.push_back(&row.description);
  }
  for (auto* widget : styled) applyWidgetCss(*widget, css);
  // The marks, switches and spinner take their colours from the constants and the palette while
  // painting, so the style sheet doesn't reach them and they need a redraw of their own.
  for (auto& row : rows) row.control.queue_draw();
  spinner.queue_draw();
}

void ClearBrowsingDataView::drawMark(const Cairo::RefPtr<Cairo::Context>& cr, bool on) const {
  const double centre = markSize / 2.0;
  // The radius of 10 plus half the 2-wide line makes 11, exactly half of markSize, so the ring
  // touches the edge of the control without being cut off.
  cr->arc(centre, centre, centre - 1, 0, 2 * std::numbers::pi);
  if (on) {
    setSource(cr, accent);
    // fill_preserve keeps the circle as the current path for the stroke below; a plain fill would
    // clear it and the stroke would draw nothing.
    cr->fill_preserve();
  }
  setSource(cr, accent);
  cr->set_line_width(2);
  cr->stroke();
  if (!on) return;
  cr->set_source_rgb(1, 1, 1);
  cr->set_line_width(2.2);
  cr->set_line_cap(Cairo::Context::LineCap::ROUND);
  cr->set_line_join(Cairo::Context::LineJoin::ROUND);
  // The tick's points are fixed for a mark of 22 and don't follow markSize, so they have to be
  // adjusted when that changes.
  cr->move_to(6.5, 11.5);
  cr->line_to(9.5, 14.5);
  cr->line_to(15.5, 8);
  cr->stroke();
}

void ClearBrowsingDataView::drawSwitch(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height, bool on) const {
  roundedRectangle(cr, 0, 0, width, height, height / 2.0);
  setSource(cr, on ? accent : TalvoPalette::controlBorder.resolved(scheme));
  cr->fill();
  // At 54 × 32 the knob is 26 wide (32 - 2 × 3). Its left edge is at 25 when on (54 - 3 - 26) and
  // at 3 when off, which leaves the same gap of 3 at either end.
  const double knob = height - 2 * switchKnobInset;
  const double x = on ? width - switchKnobInset - knob : switchKnobInset;
  cr->arc(x + knob / 2, height / 2.0, knob / 2, 0, 2 * std::numbers::pi);
  cr->set_source_rgb(1, 1, 1);
  cr->fill();
}

void ClearBrowsingDataView::drawSpinner(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) const {
  // Cairo rotates about the origin, so the origin is moved to the middle of the canvas for the
  // turn and then back. What follows is drawn in unturned coordinates and turns as one piece,
  // shadow and icon included.
  cr->translate(width / 2.0, height / 2.0);
  cr->rotate(spinAngle);
  cr->translate(-width / 2.0, -height / 2.0);
  const double tile = (width - spinnerSize) / 2.0;
  // A soft shadow under the tile.
  for (int ring = 6; ring >= 1; --ring) {
    // The spread goes from 15 down to 2.5, and the faint layers add up, so the shadow is darkest
    // next to the tile. The largest ring reaches about 82.6 from the centre at its corners, inside
    // the canvas's half width of 84, so it isn't cut off at any angle.
    const double spread = ring * 2.5;
    roundedRectangle(cr, tile - spread, tile - spread, spinnerSize + 2 * spread, spinnerSize + 2 * spread,
                     spinnerCornerRadius + spread);
    cr->set_source_rgba(0, 0, 0, 0.035);
    cr->fill();
  }
  roundedRectangle(cr, tile, tile, spinnerSize, spinnerSize, spinnerCornerRadius);
  setSource(cr, TalvoPalette::panel.resolved(scheme));
  cr->fill();
  const auto mask = TalvoIcon::mask(TalvoIconAsset::settings, spinnerIconSize);
  // Without an icon the plain tile still turns, so the progress stays visible.
  if (!mask) return;
  // The icon is painted into a group and used only as a mask: its alpha gives the shape, and the
  // palette's text colour gives the colour, so one image serves both schemes.
  cr->push_group();
  Gdk::Cairo::set_source_pixbuf(cr, mask, (width - spinnerIconSize) / 2.0, (height - spinnerIconSize) / 2.0);
  cr->paint();
  auto shape = cr->pop_group();
  setSource(cr, TalvoPalette::text.resolved(scheme));
  cr->mask(shape);
}

void ClearBrowsingDataView::setSpinning(bool spinning) {
  // refresh calls this each time, so an unchanged state must do nothing; otherwise a refresh
  // during a run would add a second tick callback and start the turn again. A spinTick of 0 stands
  // for stopped.
  if (spinning == (spinTick != 0)) return;
  if (!spinning) {
    spinner.remove_tick_callback(spinTick);
    spinTick = 0;
    spinAngle = 0;
    return;
  }
  spinStart = 0;
  spinTick = spinner.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& frames) {
    const auto now = frames->get_frame_time();
    // The start is taken from the first frame, not from the call, so the turn begins at angle 0
    // even if that frame comes late.
    if (spinStart == 0) spinStart = now;
    // The frame time is in microseconds. 1.38 s after the first frame makes 1.2 turns, and the
    // fraction 0.2 gives an angle of 72 degrees; dropping the whole turns keeps the angle below
    // one full circle.
    const double turns = static_cast<double>(now - spinStart) / 1e6 / spinPeriodSeconds;
    spinAngle = (turns - std::floor(turns)) * 2 * std::numbers::pi;
    spinner.queue_draw();
    // True keeps the tick callback installed for the next frame; it ends when setSpinning(false)
    // removes it.
    return true;
  });
}
