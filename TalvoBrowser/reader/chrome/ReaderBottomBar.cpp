/*
 * Lays out the chapter row and the tool row once, then keeps them in step with the latest inputs.
 * update() stores those inputs in current, and the click handlers, the slider callback and a
 * change of language read them from there, so update() has to supply the actions before a click
 * can do anything. Night mode is the exception: it activates a window command instead of calling
 * the actions.
 */
#include "reader/chrome/ReaderBottomBar.h"

#include <algorithm>

#include "app/icons/TalvoIcon.h"
#include "app/style/Accessibility.h"
#include "app/style/WidgetCss.h"
#include "chrome/commands/BrowserWindowCommand.h"
#include "language/AppLanguage.h"
#include "language/ByteCountText.h"
#include "palvik/Tooltip.h"
#include "reader/chrome/ReaderChromeLayer.h"
#include "reader/chrome/ReaderSurfaceStyle.h"

namespace reader {

namespace {
constexpr int toolIconSize = 20;
constexpr int toolMinimumHeight = 44;
constexpr double trackOpacity = 0.62;
constexpr double inactiveTrackOpacity = 0.15;

// Scales the alpha the colour already has instead of replacing it: 0.5 with a factor of 0.62 gives
// 0.31. The colour is taken by value, so the caller's stays as it was.
ReaderColor withAlpha(ReaderColor color, double alpha) {
  color.alpha *= alpha;
  return color;
}
} // namespace

// With an icon the item shows that picture; without one it shows the count label. The title key is
// kept as a pointer, so its text must outlive the item, as a string literal does.
ReaderToolItem::ReaderToolItem(const char* name, const char* titleKey, std::optional<TalvoIconAsset> icon)
    : key(titleKey) {
  set_name(name);
  set_has_frame(false);
  set_focus_on_click(false);
  set_hexpand(true);
  set_size_request(-1, toolMinimumHeight);
  content.set_valign(Gtk::Align::CENTER);
  if (icon) {
    auto* image = Gtk::make_managed<TalvoIcon>(*icon, toolIconSize);
    image->set_halign(Gtk::Align::CENTER);
    // The button carries the accessible label itself, so the picture would add nothing for a
    // screen reader.
    setAccessibleHidden(*image, true);
    content.append(*image);
  } else {
    // The window count in a small rounded frame.
    count.set_name("reader.toolCount");
    count.set_size_request(toolIconSize, toolIconSize);
    count.set_halign(Gtk::Align::CENTER);
    setAccessibleHidden(count, true);
    content.append(count);
  }
  title.set_single_line_mode(true);
  title.set_ellipsize(Pango::EllipsizeMode::END);
  content.append(title);
  set_child(content);
  applyTexts();
}

void ReaderToolItem::applyTexts() {
  const auto text = AppLanguage::localized(key);
  title.set_text(text);
  setAccessibleLabel(*this, text);
  palvik::setTooltip(*this, text);
}

// Values below 1 are shown as 1. The text is formatted for the current language, so the count must
// be set again after the language changes, as the bar's applyTexts() does.
void ReaderToolItem::setCount(std::int64_t value) {
  const auto shown = std::max<std::int64_t>(value, 1);
  count.set_text(countText(shown, AppLanguage::currentTag()));
  setAccessibleDescription(*this, AppLanguage::localized("%lld", shown));
}

// The title has no colour in its own rule and inherits the button's, while the count's frame names
// the same colour for its border.
void ReaderToolItem::setLook(ReaderColor color, bool selected) {
  const auto css = cssColor(color);
  applyWidgetCss(*this, "button { background: none; border: none; box-shadow: none; padding: 0; min-height: 0; "
                        "color: " +
                            css + "; }");
  applyWidgetCss(title, "label { font-size: 11px; }");
  applyWidgetCss(count, "label { border: 1.2px solid " + css +
                            "; border-radius: 5px; font-size: 11px; "
                            "font-weight: bold; }");
  setAccessibleSelected(*this, selected);
}

ReaderColor ReaderBottomBar::primaryColor(ReaderTheme theme) {
  return theme == ReaderTheme::night ? ReaderColor::rgb255(230, 232, 237) : textColor(theme);
}

// The slider starts with a callback that does nothing; update() hands it the one that leads to
// selectChapter().
ReaderBottomBar::ReaderBottomBar() : Gtk::Box(Gtk::Orientation::VERTICAL), slider([](std::int64_t) {}) {
  set_name("reader.bottomBar");
  chapterRow.set_size_request(-1, chapterRowHeight);
  previousChapter.set_name("reader.previousChapter");
  nextChapter.set_name("reader.nextChapter");
  for (auto* button : {&previousChapter, &nextChapter}) {
    button->set_has_frame(false);
    button->set_focus_on_click(false);
    button->set_valign(Gtk::Align::CENTER);
  }
  previousChapter.signal_clicked().connect([this] {
    // Checked again at the click against the latest inputs, besides the button being insensitive
    // when there is no previous chapter.
    if (current.canMoveToPreviousChapter) current.actions->previousChapter();
  });
  nextChapter.signal_clicked().connect([this] {
    if (current.canMoveToNextChapter) current.actions->nextChapter();
  });
  chapterRow.append(previousChapter);
  chapterRow.append(slider);
  chapterRow.append(nextChapter);
  append(chapterRow);

  toolRow.set_size_request(-1, toolRowHeight);
  // Visible tools share the width equally: in 300 pixels five tools get 60 each, and with the
  // bookshelf and windows hidden the other three get 100.
  toolRow.set_homogeneous(true);
  for (auto* item : {&catalog, &nightMode, &bookshelf, &pageSettings, &windows}) toolRow.append(*item);
  catalog.signal_clicked().connect([this] {
    // The catalog always opens on its chapters.
    auto& actions = *current.actions;
    // The tab is set before the panel, because in the other order the drawer could first open on
    // the tab used last.
    actions.setCatalogTab(ReaderCatalogTab::catalog);
    actions.setPanel(TalvoReaderPanel::catalog);
  });
  // Night mode is the window's own switch, which books follow.
  nightMode.signal_clicked().connect(
      [this] { activate_action(browserWindowCommands.detailedName(BrowserWindowCommand::toggleNightMode)); });
  bookshelf.signal_clicked().connect([this] { current.actions->openBookshelf(); });
  pageSettings.signal_clicked().connect([this] { current.actions->setPanel(TalvoReaderPanel::settings); });
  windows.signal_clicked().connect([this] { current.actions->openWindows(); });
  append(toolRow);
  languageChanged = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  applyTexts();
}

ReaderBottomBar::~ReaderBottomBar() = default;

void ReaderBottomBar::applyTexts() {
  previousChapter.set_label(AppLanguage::localized("reader.previousChapter"));
  nextChapter.set_label(AppLanguage::localized("reader.nextChapter"));
  for (auto* item : {&catalog, &nightMode, &bookshelf, &pageSettings, &windows}) item->applyTexts();
  palvik::setTooltip(nightMode, AppLanguage::localized("reader.nightMode"));
  // The state comes from the stored inputs, so a language change can translate it without waiting
  // for update().
  setAccessibleDescription(nightMode, AppLanguage::localized(current.isNightModeEnabled ? "common.on" : "common.off"));
  windows.setCount(current.windowCount);
}

// The slider counts chapters, while the reader moves by chunk. If the chapters start at chunks 0,
// 4 and 9, index 2 goes to chunk 9 and index 3 is ignored. The negative test comes before the
// cast, which would turn -1 into a huge index.
void ReaderBottomBar::selectChapter(std::int64_t index) {
  if (index < 0 || index >= static_cast<std::int64_t>(current.chapters.size())) return;
  current.actions->goToChunk(current.chapters[static_cast<std::size_t>(index)].chunkIndex);
}

void ReaderBottomBar::update(const TalvoReaderChromeInputs& inputs) {
  // Stored first, so a handler that runs from here on sees the new inputs.
  current = inputs;
  const auto primary = primaryColor(inputs.theme);
  previousChapter.set_sensitive(inputs.canMoveToPreviousChapter);
  nextChapter.set_sensitive(inputs.canMoveToNextChapter);
  // Both track colours are the primary colour made fainter, so the slider follows the theme with
  // no palette of its own.
  slider.update(inputs.chapters, inputs.chapterPageInfo.navigationIndex, withAlpha(primary, trackOpacity),
                withAlpha(primary, inactiveTrackOpacity), [this](std::int64_t index) { selectChapter(index); });
  bookshelf.set_visible(inputs.offersBookshelf);
  windows.set_visible(inputs.offersWindows);
  windows.setCount(inputs.windowCount);
  const ReaderSurfaceStyle style{.theme = inputs.theme};
  // Tools are styled on every update, ahead of the early return below, because the night mode
  // highlight depends on its own flag as well as on the theme.
  for (auto* item : {&catalog, &bookshelf, &pageSettings, &windows}) item->setLook(primary, false);
  nightMode.setLook(inputs.isNightModeEnabled ? style.accent : primary, inputs.isNightModeEnabled);
  setAccessibleDescription(nightMode, AppLanguage::localized(inputs.isNightModeEnabled ? "common.on" : "common.off"));
  // The chapter buttons' style depends on the theme alone, so it is skipped while that stays the
  // same. styledTheme starts empty, so the first update does apply it.
  if (styledTheme == inputs.theme) return;
  styledTheme = inputs.theme;
  for (auto* button : {&previousChapter, &nextChapter}) {
    applyWidgetCss(*button, "button { background: none; border: none; box-shadow: none; padding: 0 2px; "
                            "min-height: 0; font-size: 13px; font-weight: bold; color: " +
                                cssColor(primary) + "; } button:disabled { opacity: 0.35; }");
  }
}

} // namespace reader
