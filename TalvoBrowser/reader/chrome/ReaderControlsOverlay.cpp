/*
 * Builds the reader's top bar, bottom panel and round action column once, then adjusts them to
 * each new set of inputs. update() stores the inputs in current before anything else, because the
 * click handlers and applyTexts() read them from there. A click changes nothing here by itself: it
 * goes out through current.actions. Visibility, margins and the two buttons that can carry the
 * accent are set on each update(), while CSS that depends on the theme alone is skipped until the
 * theme changes. A language change runs applyTexts() again with the inputs already held.
 */
#include "reader/chrome/ReaderControlsOverlay.h"

#include "app/icons/TalvoIcon.h"
#include "app/style/Accessibility.h"
#include "app/style/WidgetCss.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"
#include "reader/chrome/ReaderChromeLayer.h"
#include "reader/chrome/ReaderSurfaceStyle.h"

namespace reader {

namespace {
constexpr int barGlyphSize = 18;
constexpr int barGlyphFrame = 32;
constexpr int actionIconSize = 22;
constexpr int barPadding = 16;
constexpr int actionEdgePadding = 12;
constexpr double inBookshelfOpacity = 0.84;
constexpr double activeAccentOpacity = 0.72;

void makeBarGlyph(Gtk::Button& button, const char* name, TalvoIconAsset asset) {
  button.set_name(name);
  button.set_has_frame(false);
  button.set_focus_on_click(false);
  button.set_size_request(barGlyphFrame, barGlyphFrame);
  button.set_valign(Gtk::Align::CENTER);
  auto* icon = Gtk::make_managed<TalvoIcon>(asset, barGlyphSize);
  icon->set_halign(Gtk::Align::CENTER);
  icon->set_valign(Gtk::Align::CENTER);
  button.set_child(*icon);
}

// Without an asset the button is left childless, so the caller can put in its own content, as the
// script button does with its text glyph.
void makeRound(Gtk::Button& button, const char* name, std::optional<TalvoIconAsset> asset) {
  if (name) button.set_name(name);
  button.set_has_frame(false);
  button.set_focus_on_click(false);
  button.set_size_request(ReaderControlsOverlay::roundButtonSide, ReaderControlsOverlay::roundButtonSide);
  button.set_halign(Gtk::Align::END);
  if (asset) {
    auto* icon = Gtk::make_managed<TalvoIcon>(*asset, actionIconSize);
    icon->set_halign(Gtk::Align::CENTER);
    icon->set_valign(Gtk::Align::CENTER);
    button.set_child(*icon);
  }
}

// The 22px radius is half of the 44px side, which makes the button a circle; a change to
// roundButtonSide has to be repeated in these literals. The text colour also tints the content:
// full white when active, 0.94 otherwise.
std::string roundCss(const ReaderColor& background, bool active) {
  return "button { min-width: 44px; min-height: 44px; padding: 0; border: none; border-radius: 22px; "
         "background: " +
         cssColor(background) + "; color: rgba(255,255,255," + std::string(active ? "1" : "0.94") +
         "); box-shadow: 0 2px 4px rgba(0,0,0,0.32); }";
}
} // namespace

ReaderColor ReaderControlsOverlay::barBackgroundColor(ReaderTheme theme) {
  return theme == ReaderTheme::night ? ReaderColor::rgb255(25, 28, 33) : backgroundColor(theme);
}

// Both results are translucent, so the page shows through an idle button: white at 0.18 at night,
// a grey-brown at 0.82 in the other themes.
ReaderColor ReaderControlsOverlay::roundIdleBackground(ReaderTheme theme) {
  if (theme == ReaderTheme::night) return ReaderColor{1, 1, 1, 0.18};
  auto color = ReaderColor::rgb255(119, 112, 95);
  color.alpha = 0.82;
  return color;
}

ReaderControlsOverlay::ReaderControlsOverlay() : ReaderPassThroughBox(Gtk::Orientation::VERTICAL) {
  set_name("reader.controls");
  set_hexpand(true);
  set_vexpand(true);

  top.set_name("reader.topBar");
  top.set_size_request(-1, topBarHeight);
  top.set_valign(Gtk::Align::START);
  makeBarGlyph(back, "reader.back", TalvoIconAsset::back);
  // The handlers here look up current when they are clicked, not when they are connected, so
  // update() can replace the inputs without connecting anything again.
  back.signal_clicked().connect([this] {
    // Back closes the reader, also where a bookshelf is offered.
    current.actions->dismiss();
  });
  top.append(back);
  // The spacer takes the bar's spare width, which keeps back at the leading edge and pushes the
  // note and downloads to the trailing one.
  topSpacer.set_hexpand(true);
  top.append(topSpacer);
  inBookshelf.set_name("reader.inBookshelf");
  top.append(inBookshelf);
  makeBarGlyph(downloads, "reader.downloads", TalvoIconAsset::download);
  downloads.signal_clicked().connect([this] { current.actions->openDownloads(); });
  top.append(downloads);
  append(top);

  // As the one child that expands vertically, this empty box takes the free height and pushes the
  // action column and the bottom panel down. Being a pass-through box, it leaves clicks there to
  // what lies below.
  middle.set_vexpand(true);
  append(middle);

  actions.set_name("reader.actionColumn");
  actions.set_halign(Gtk::Align::END);
  actions.set_valign(Gtk::Align::END);
  actions.set_margin_end(actionEdgePadding);
  actions.set_margin_bottom(actionEdgePadding);
  makeRound(bookmark, "reader.addBookmark", TalvoIconAsset::addBookmark);
  makeRound(search, "reader.find.open", TalvoIconAsset::customSearch);
  makeRound(script, "reader.scriptToggle", std::nullopt);
  script.set_child(scriptGlyph);
  makeRound(readAloud, "reader.readAloud", TalvoIconAsset::readerListenHeadphones);
  bookmark.signal_clicked().connect([this] { current.actions->addBookmark(); });
  search.signal_clicked().connect([this] { current.actions->openSearch(); });
  // The requested value is the opposite of the latest input: while usesTraditionalChinese is true,
  // a click asks for false. The glyph follows only once update() brings the new value.
  script.signal_clicked().connect(
      [this] { current.actions->setUsesTraditionalChinese(!current.usesTraditionalChinese); });
  readAloud.signal_clicked().connect([this] { readAloudAction(); });
  // The order here is the order on screen, top to bottom. At 44 px a button and 8 px between them
  // the column is 200 px high, or 148 px when the script button is hidden, since a hidden child
  // takes no spacing either.
  for (auto* button : {&bookmark, &search, &script, &readAloud}) actions.append(*button);
  append(actions);

  bottom.set_name("reader.bottomPanel");
  bottom.set_valign(Gtk::Align::END);
  bottom.set_size_request(-1, bottomPanelMinimumHeight);
  bar.set_valign(Gtk::Align::END);
  bar.set_vexpand(false);
  // Setting the flag explicitly, even to false, stops GTK from deriving it from the children.
  // Otherwise an expanding widget inside the bar could make the panel share the free height with
  // middle.
  bottom.set_vexpand(false);
  bottom.append(bar);
  append(bottom);
  // languageChanged is the last member of the class and so is destroyed first, before the widgets
  // applyTexts() writes to.
  languageChanged = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  applyTexts();
}

ReaderControlsOverlay::~ReaderControlsOverlay() = default;

// The owner is fetched once, before startSpeech(), so the panel request goes to the same object
// even if current is replaced during that call. The local name hides the member box of the same
// name.
void ReaderControlsOverlay::readAloudAction() {
  // A running session is only shown, never started again.
  auto& actions = *current.actions;
  if (!current.isSpeechActive) actions.startSpeech();
  actions.setPanel(TalvoReaderPanel::tts);
}

// Needs current to be up to date, as the script button's glyph and label depend on it. With
// usesTraditionalChinese true, the glyph is 简 and the label comes from reader.useSimplified.
void ReaderControlsOverlay::applyTexts() {
  const std::pair<Gtk::Widget*, const char*> keys[] = {{&back, "reader.back"},
                                                       {&downloads, "collection.downloads"},
                                                       {&bookmark, "reader.addBookmark"},
                                                       {&search, "reader.searchSelection"},
                                                       {&readAloud, "reader.readAloud"}};
  for (const auto& [widget, key] : keys) {
    const auto text = AppLanguage::localized(key);
    setAccessibleLabel(*widget, text);
    palvik::setTooltip(*widget, text);
  }
  inBookshelf.set_text(AppLanguage::localized("reader.inBookshelf"));
  // The glyph names the script the button switches to.
  scriptGlyph.set_text(AppLanguage::localized(current.usesTraditionalChinese ? "简" : "繁"));
  const auto scriptKey = current.usesTraditionalChinese ? "reader.useSimplified" : "reader.useTraditional";
  setAccessibleLabel(script, AppLanguage::localized(scriptKey));
  palvik::setTooltip(script, AppLanguage::localized(scriptKey));
}

void ReaderControlsOverlay::update(const TalvoReaderChromeInputs& inputs) {
  current = inputs;
  inBookshelf.set_visible(inputs.isInBookshelf);
  downloads.set_visible(inputs.offersDownloads);
  script.set_visible(inputs.supportsChineseConversion);
  setAccessibleSelected(readAloud, inputs.isSpeechActive);
  bar.update(inputs);
  applyTexts();
  // The cast drops the fraction, so 16 becomes "16px"; std::to_string on the double itself would
  // give "16.000000".
  const auto pad = [](double value) { return std::to_string(static_cast<int>(value)) + "px"; };
  const auto insets = inputs.safeAreaInsets;
  // A margin lies outside the bar's background, so the bar starts below the inset: with an inset
  // of 24 its 56 px begin at 24.
  top.set_margin_top(static_cast<int>(insets.top));
  bottom.set_margin_bottom(0);
  // The bottom inset goes on the inner bar rather than on the panel, so the panel's background
  // reaches down through the inset while the controls stay above it.
  bar.set_margin_bottom(static_cast<int>(insets.bottom));
  const auto idle = roundIdleBackground(inputs.theme);
  // The accent's own alpha is replaced here, and the same colour then serves both the read-aloud
  // and the script button.
  auto accent = ReaderSurfaceStyle{.theme = inputs.theme}.accent;
  accent.alpha = activeAccentOpacity;
  applyWidgetCss(readAloud, roundCss(inputs.isSpeechActive ? accent : idle, inputs.isSpeechActive));
  // A book shown in a script not its own says so: its way back is the one button in the accent.
  const bool converted = inputs.supportsChineseConversion && inputs.showsConvertedScript;
  applyWidgetCss(script, roundCss(converted ? accent : idle, converted));
  if (converted)
    script.add_css_class("converted");
  else
    script.remove_css_class("converted");
  const std::pair<ReaderTheme, bool> look{inputs.theme, inputs.isSpeechActive};
  // Everything below depends on the theme alone, so whatever follows other inputs must stay above
  // this line. styled starts empty, which lets the first update() through.
  if (styled && styled->first == inputs.theme) return;
  styled = look;
  const auto primary = ReaderBottomBar::primaryColor(inputs.theme);
  const auto background = cssColor(barBackgroundColor(inputs.theme));
  const auto divider = cssColor(chromeDividerColor(inputs.theme));
  applyWidgetCss(top, "box { background: " + background + "; padding: 0 " + pad(barPadding) +
                          "; box-shadow: inset 0 -1px " + divider + "; color: " + cssColor(primary) + "; }");
  applyWidgetCss(bottom, "box { background: " + background + "; padding: 0 " + pad(barPadding) +
                             "; box-shadow: inset 0 1px " + divider + "; color: " + cssColor(primary) + "; }");
  auto label = primary;
  // Multiplied rather than assigned, so a primary colour that is already translucent stays so in
  // proportion: 0.5 becomes 0.42.
  label.alpha *= inBookshelfOpacity;
  applyWidgetCss(inBookshelf, "label { font-size: 15px; color: " + cssColor(label) + "; }");
  for (auto* button : {&back, &downloads}) {
    applyWidgetCss(*button, "button { background: none; border: none; box-shadow: none; padding: 0; min-height: 0; "
                            "min-width: 0; color: " +
                                cssColor(primary) + "; }");
  }
  for (auto* button : {&bookmark, &search}) applyWidgetCss(*button, roundCss(idle, false));
  applyWidgetCss(scriptGlyph, "label { font-size: 20px; font-weight: 900; }");
}

} // namespace reader
