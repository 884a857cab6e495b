/*
 * Lays out the bar for searching in a book and turns typing, stepping, closing and focus changes
 * into callbacks. It runs no search: the screen answers through update(), which stores the new
 * values in shown, and applyValues() brings the widgets in line with them. The query text
 * therefore travels both ways, and syncingText keeps a value set from outside from being reported
 * as typing. Stepping passes canStep() first, and focus goes through setQueryFocused(), which asks
 * the field for it and tells the screen. Texts are set apart from values, so a change of language
 * can redo them alone.
 */
#include "reader/find/TalvoReaderFindBar.h"

#include "app/style/Accessibility.h"
#include "app/style/EscapeInside.h"
#include "app/style/WidgetCss.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"
#include "reader/chrome/ReaderSurfaceStyle.h"
#include "reader/find/ReaderFindTypes.h"

namespace reader {

namespace {

// The bar's padding, the corner radius and the font size take effect through the CSS built in
// applyColours(); buttonSide is used both there and in size requests.
constexpr int itemSpacing = 8;
constexpr int sidePadding = 10;
constexpr int topPadding = 8;
constexpr int bottomPadding = 10;
constexpr int fieldHeight = 42;
constexpr int fieldPadding = 12;
constexpr int fieldCornerRadius = 10;
constexpr int iconSize = 24;
constexpr int buttonSide = 40;
constexpr int indicatorWidth = 24;
constexpr int notFoundFontSize = 13;

const ReaderColor nightBackground = ReaderColor::rgb255(25, 28, 33);
const ReaderColor nightForeground = ReaderColor::rgb255(230, 232, 237);
constexpr double dayBackgroundOpacity = 0.96;

void setupIconButton(Gtk::Button& button, TalvoIcon& icon, const char* name) {
  icon.set_size_request(iconSize, iconSize);
  icon.set_halign(Gtk::Align::CENTER);
  icon.set_valign(Gtk::Align::CENTER);
  button.set_child(icon);
  button.set_size_request(buttonSide, buttonSide);
  button.set_has_frame(false);
  button.set_valign(Gtk::Align::CENTER);
  // A mouse click leaves the keyboard focus where it was, while the Tab key can still reach the
  // button.
  button.set_focus_on_click(false);
  button.set_name(name);
}

} // namespace

ReaderColor TalvoReaderFindBar::barBackground(ReaderTheme theme) {
  if (theme == ReaderTheme::night) return nightBackground;
  return ReaderColor{1, 1, 1, dayBackgroundOpacity};
}

ReaderColor TalvoReaderFindBar::primaryForeground(ReaderTheme theme) {
  return theme == ReaderTheme::night ? nightForeground : textColor(theme);
}

ReaderColor TalvoReaderFindBar::tone(ReaderTheme theme, int red, int green, int blue, double opacity) {
  return chromeColor(theme, ReaderColor::rgb255(red, green, blue), opacity);
}

// The shared gate for the step buttons, submitting and icon dimming. A query of two spaces fails
// it, and so does a running search, so the bar asks for no step until the last one has been
// answered.
bool TalvoReaderFindBar::canStep(const TalvoReaderFindBarValues& values) {
  return !isBlankFindQuery(values.query) && !values.isSearching;
}

TalvoReaderFindBar::TalvoReaderFindBar(TalvoReaderFindBarValues values, TalvoReaderFindBarActions callbacks,
                                       foundation::UUID focusGeneration)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, itemSpacing), shown(std::move(values)), actions(std::move(callbacks)),
      generation(focusGeneration), previousIcon(TalvoIconAsset::findPrevious, iconSize),
      nextIcon(TalvoIconAsset::findNext, iconSize), closeIcon(TalvoIconAsset::close, iconSize) {
  set_name("reader.find.bar");
  set_valign(Gtk::Align::END);
  set_hexpand(true);
  set_size_request(-1, barHeight);

  field.set_name("reader.find.query");
  field.set_margin_start(fieldPadding);
  field.set_margin_end(fieldPadding);
  field.set_valign(Gtk::Align::CENTER);
  // Set before signal_changed is connected, so the initial query is not reported as typing.
  field.set_text(shown.query);
  field.submit = [this](bool backward) {
    // A backward submit that may not step falls through to submitQuery(), which fails the same
    // test and does nothing.
    if (backward && canStep(shown)) {
      setQueryFocused(true);
      if (actions.previous) actions.previous();
      return;
    }
    submitQuery();
  };
  field.cancel = [this] { closeBar(); };
  // The window keeps its focused field (and the widgets around it) until it moves the focus, which
  // may be after this bar has gone: handlers on them go with the bar.
  field.signal_changed().connect(sigc::track_obj(
      [this] {
        // True while applyValues() writes the text; without this check the screen would hear its
        // own query as a new one.
        if (syncingText) return;
        // The screen's answer comes back through update().
        if (actions.queryChanged) actions.queryChanged(field.get_text());
      },
      *this));
  auto focus = Gtk::EventControllerFocus::create();
  focus->signal_enter().connect(sigc::track_obj([this] { setQueryFocused(true); }, *this));
  focus->signal_leave().connect(sigc::track_obj(
      [this] {
        // A click on a step button brings the focus back at once: not a loss.
        if (!field.holdsFocus()) setQueryFocused(false);
      },
      *this));
  field.add_controller(focus);
  fieldBox.set_name("reader.find.field");
  fieldBox.set_hexpand(true);
  fieldBox.set_valign(Gtk::Align::CENTER);
  fieldBox.set_size_request(-1, fieldHeight);
  fieldBox.append(field);
  append(fieldBox);

  spinner.set_name("reader.find.searching");
  spinner.set_size_request(indicatorWidth, buttonSide);
  spinner.set_valign(Gtk::Align::CENTER);
  append(spinner);
  notFound.set_name("reader.find.notFound");
  notFound.set_single_line_mode(true);
  notFound.set_valign(Gtk::Align::CENTER);
  append(notFound);
  wrappedNotice.set_name("reader.find.wrapped");
  wrappedNotice.set_single_line_mode(true);
  wrappedNotice.set_valign(Gtk::Align::CENTER);
  append(wrappedNotice);
  counter.set_name("reader.find.counter");
  counter.set_single_line_mode(true);
  counter.set_valign(Gtk::Align::CENTER);
  append(counter);

  setupIconButton(previousControl, previousIcon, "reader.find.previous");
  setupIconButton(nextControl, nextIcon, "reader.find.next");
  setupIconButton(closeControl, closeIcon, "reader.find.close");
  previousControl.signal_clicked().connect(sigc::track_obj([this] { stepPrevious(); }, *this));
  nextControl.signal_clicked().connect(sigc::track_obj([this] { stepNext(); }, *this));
  closeControl.signal_clicked().connect(sigc::track_obj([this] { closeBar(); }, *this));
  append(previousControl);
  append(nextControl);
  append(closeControl);

  // Escape anywhere in the bar closes it, not only in the field.
  closeOnEscapeInside(*this, [this] { closeBar(); });

  // Once the bar is in place, the screen decides whether the field takes the focus.
  signal_map().connect(sigc::track_obj(
      [this] {
        Glib::signal_idle().connect_once(sigc::track_obj(
                                             [this] {
                                               // The bar may have been unmapped between the signal
                                               // and this idle call.
                                               if (!get_mapped()) return;
                                               const bool wants =
                                                   actions.focusOnAppearance && actions.focusOnAppearance(generation);
                                               setQueryFocused(wants);
                                             },
                                             *this),
                                         Glib::PRIORITY_HIGH_IDLE);
      },
      *this));

  languageChanged = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  applyTexts();
  // Called directly, since update() would find the values equal to shown and return without
  // touching the widgets.
  applyValues();
}

// Runs at construction and on a change of language. The status texts are redone as well, because
// the counter's numbers are set into a localized string.
void TalvoReaderFindBar::applyTexts() {
  const auto placeholder = AppLanguage::localized("find.placeholder");
  field.set_placeholder_text(placeholder);
  setAccessibleLabel(field, placeholder);
  setAccessibleLabel(spinner, AppLanguage::localized("find.matches"));
  notFound.set_text(AppLanguage::localized("find.notFound"));
  applyStatusTexts();
  const std::pair<Gtk::Button*, const char*> buttons[] = {
      {&previousControl, "find.previous"}, {&nextControl, "find.next"}, {&closeControl, "find.close"}};
  for (const auto& [button, key] : buttons) {
    const auto text = AppLanguage::localized(key);
    setAccessibleLabel(*button, text);
    palvik::setTooltip(*button, text);
  }
}

// Equal values leave the widgets alone. Otherwise shown has to be replaced first, because
// applyValues() and the click handlers read their state from it.
void TalvoReaderFindBar::update(const TalvoReaderFindBarValues& values) {
  if (values == shown) return;
  shown = values;
  applyValues();
}

void TalvoReaderFindBar::applyValues() {
  // Writing the text sends the caret to the end, so it is skipped when the field already holds the
  // query. A user who inserts a letter in the middle of a word keeps the caret there when the same
  // text comes back through update().
  if (std::string(field.get_text()) != shown.query) {
    syncingText = true;
    field.set_text(shown.query);
    field.set_position(-1);
    syncingText = false;
  }
  spinner.set_visible(shown.isSearching);
  spinner.set_spinning(shown.isSearching);
  notFound.set_visible(!shown.isSearching && shown.showsNotFound);
  applyStatusTexts();
  const bool steps = canStep(shown);
  for (auto* button : {&previousControl, &nextControl}) button->set_sensitive(steps);
  previousIcon.set_opacity(steps ? 1.0 : dimmedStepOpacity);
  nextIcon.set_opacity(steps ? 1.0 : dimmedStepOpacity);
  applyColours();
}

// A text is written when its label is to be shown, so a hidden label may keep an old one. The
// counter needs a tally with a total above 0: ordinal 4 and total 17 go into the localized string,
// while a missing tally or a total of 0 hides it.
void TalvoReaderFindBar::applyStatusTexts() {
  const bool counted = !shown.isSearching && shown.tally && shown.tally->total > 0;
  counter.set_visible(counted);
  if (counted)
    counter.set_text(AppLanguage::localized("reader.find.counter", shown.tally->ordinal, shown.tally->total));
  const bool wrapped = !shown.isSearching && shown.wrapped;
  wrappedNotice.set_visible(wrapped);
  // A backward search that went past the start goes on from the end, so backwards picks the text
  // naming the end.
  if (wrapped)
    wrappedNotice.set_text(
        AppLanguage::localized(shown.backwards ? "reader.find.wrappedToEnd" : "reader.find.wrappedToStart"));
}

void TalvoReaderFindBar::applyColours() {
  // Values also change without the theme, as when a key is typed, and then the CSS stays as it is.
  // coloursApplied covers the first call, when colouredTheme could already equal the theme by
  // chance.
  if (coloursApplied && colouredTheme == shown.theme) return;
  coloursApplied = true;
  colouredTheme = shown.theme;
  const auto theme = shown.theme;
  const auto foreground = cssColor(primaryForeground(theme));
  const auto secondary = cssColor(secondaryColor(theme));
  // CSS takes padding as top, right, bottom, left, which gives 8px 10px 10px 10px.
  applyWidgetCss(*this, "box { background-color: " + cssColor(barBackground(theme)) +
                            "; padding: " + std::to_string(topPadding) + "px " + std::to_string(sidePadding) + "px " +
                            std::to_string(bottomPadding) + "px " + std::to_string(sidePadding) + "px; }");
  applyWidgetCss(fieldBox, "box { background-color: " + cssColor(fieldBackground(theme)) +
                               "; border-radius: " + std::to_string(fieldCornerRadius) + "px; }");
  applyWidgetCss(field, "entry { background: none; border: none; box-shadow: none; outline: none; color: " +
                            foreground + "; caret-color: " + cssColor(caretColor) +
                            "; } entry > text > selection { "
                            "background-color: " +
                            cssColor(ReaderColor{caretColor.red, caretColor.green, caretColor.blue, 0.35}) +
                            "; } entry > text > placeholder { color: " + secondary + "; }");
  applyWidgetCss(spinner, "spinner { color: " + secondary + "; }");
  for (auto* label : {&notFound, &wrappedNotice, &counter})
    applyWidgetCss(*label, "label { color: " + secondary + "; font-size: " + std::to_string(notFoundFontSize) +
                               "px; font-weight: 600; }");
  for (auto* button : {&previousControl, &nextControl, &closeControl})
    applyWidgetCss(*button, "button { color: " + foreground +
                                "; background: none; border: none; box-shadow: none; padding: 0; min-width: " +
                                std::to_string(buttonSide) + "px; min-height: " + std::to_string(buttonSide) + "px; }");
}

// Asking for the focus comes before the equality check, so a step button asks again even when
// queryFocused is already true. Passing false takes no focus away; it records and reports the
// loss. queryFocused changes before the callback, so a nested call with the same value ends at the
// check.
void TalvoReaderFindBar::setQueryFocused(bool focused) {
  if (focused) field.setFocusRequest(++focusRequest);
  if (queryFocused == focused) return;
  queryFocused = focused;
  if (actions.focusChanged) actions.focusChanged(focused, generation);
}

void TalvoReaderFindBar::stepPrevious() {
  if (!canStep(shown)) return;
  // Sends the focus back to the field before stepping, so typing can go on after a click.
  setQueryFocused(true);
  if (actions.previous) actions.previous();
}

void TalvoReaderFindBar::stepNext() {
  if (!canStep(shown)) return;
  setQueryFocused(true);
  if (actions.next) actions.next();
}

void TalvoReaderFindBar::submitQuery() {
  if (!canStep(shown)) return;
  setQueryFocused(true);
  if (actions.next) actions.next();
}

// The loss of focus is reported first. The close callback comes last because it may take the bar
// down, and nothing here uses a member afterwards.
void TalvoReaderFindBar::closeBar() {
  setQueryFocused(false);
  if (actions.close) actions.close();
}

} // namespace reader
