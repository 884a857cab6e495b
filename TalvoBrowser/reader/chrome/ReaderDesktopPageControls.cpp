/*
 * Runs the pill of previous, menu and next buttons. update() stores the page turns and the owner
 * that receives the actions, and the click handlers read both at the time of the click.
 * Sensitivity, dimming and direction are refreshed on each update(), the CSS only when the theme
 * changes. The owner is held as a plain pointer, so it has to outlive its use here or be replaced
 * by another update().
 */
#include "reader/chrome/ReaderDesktopPageControls.h"

#include "app/style/Accessibility.h"
#include "app/style/WidgetCss.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"
#include "reader/chrome/ReaderChromeLayer.h"

namespace reader {

ReaderColor ReaderDesktopPageControls::foregroundColor(ReaderTheme theme) {
  return chromeColor(theme, ReaderColor::rgb255(167, 173, 184), 0.62);
}

ReaderColor ReaderDesktopPageControls::fillColor(ReaderTheme theme) {
  return chromeColor(theme, ReaderColor::rgb255(36, 40, 48), 0.07);
}

ReaderDesktopPageControls::ReaderDesktopPageControls() {
  set_name("reader.desktop.pageControls");
  set_halign(Gtk::Align::CENTER);
  set_valign(Gtk::Align::END);
  const auto setUp = [](Gtk::Button& button, const char* name, const char* icon) {
    button.set_name(name);
    button.set_icon_name(icon);
    button.set_has_frame(false);
    button.set_focus_on_click(false);
    // Three buttons of 44 by 28 px make a pill 132 px wide. The 14px corner radius set in update()
    // is half of the height, which gives it round ends.
    button.set_size_request(buttonWidth, buttonHeight);
  };
  setUp(previous, "reader.desktop.previousPage", "go-previous-symbolic");
  setUp(menu, "reader.desktop.controls", "view-more-horizontal-symbolic");
  setUp(next, "reader.desktop.nextPage", "go-next-symbolic");
  // The flag is checked here too, so a turn is never requested against the latest known state,
  // whatever the button's sensitivity.
  previous.signal_clicked().connect([this] {
    if (turns.canTurnBackward) actions->turnBackward();
  });
  menu.signal_clicked().connect([this] { actions->setPanel(TalvoReaderPanel::controls); });
  next.signal_clicked().connect([this] {
    if (turns.canTurnForward) actions->turnForward();
  });
  append(previous);
  append(menu);
  append(next);
  languageChanged = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  applyTexts();
  // Points actions at the empty owner from the start, because the menu handler dereferences it
  // without a check. It also applies the default style once, before the first real update().
  update({}, {}, ReaderChromeOwner::none());
}

void ReaderDesktopPageControls::applyTexts() {
  const std::pair<Gtk::Button*, const char*> keys[] = {
      {&previous, "reader.previous"}, {&menu, "reader.guide.menu"}, {&next, "reader.next"}};
  for (const auto& [button, key] : keys) {
    const auto text = AppLanguage::localized(key);
    setAccessibleLabel(*button, text);
    palvik::setTooltip(*button, text);
  }
}

void ReaderDesktopPageControls::update(ReaderPageTurns pageTurns, ReaderSurfaceStyle style, ReaderChromeOwner& reader) {
  turns = pageTurns;
  actions = &reader;
  previous.set_sensitive(turns.canTurnBackward);
  previous.set_opacity(turns.canTurnBackward ? 1.0 : disabledOpacity);
  next.set_sensitive(turns.canTurnForward);
  next.set_opacity(turns.canTurnForward ? 1.0 : disabledOpacity);
  // The arrows lie the way the book turns, as Left and Right do, whatever the app's language.
  const auto direction = turns.rightToLeft ? Gtk::TextDirection::RTL : Gtk::TextDirection::LTR;
  // A horizontal box lays out its children by its direction: with RTL, next ends up on the left
  // and previous on the right, while menu stays in the middle.
  if (get_direction() != direction) {
    set_direction(direction);
    // Icons take the direction of their own widget, not their parent's.
    for (auto* button : {&previous, &menu, &next}) {
      button->set_direction(direction);
      if (auto* icon = button->get_child()) icon->set_direction(direction);
    }
  }
  // The page turns and the direction can change within one theme, so they are handled above this
  // return.
  if (styledTheme == style.theme) return;
  styledTheme = style.theme;
  const auto foreground = cssColor(foregroundColor(style.theme));
  applyWidgetCss(*this, "box { border-radius: 14px; background: " + cssColor(fillColor(style.theme)) +
                            "; box-shadow: inset 0 0 0 0.5px " + cssColor(chromeDividerColor(style.theme)) +
                            "; color: " + foreground + "; font-size: 13px; font-weight: 500; }");
  // The disabled state repeats the normal colour, which leaves the dimming to disabledOpacity
  // alone instead of adding the GTK theme's own. The focus outline is drawn inwards by 2px, within
  // the button's bounds.
  for (auto* button : {&previous, &menu, &next}) {
    applyWidgetCss(*button, "button { padding: 0; margin: 0; min-height: 0; min-width: 0; border: none; "
                            "box-shadow: none; background: none; color: " +
                                foreground + "; } button:disabled { color: " + foreground +
                                "; } button:focus-visible { outline: 2px solid " + foreground +
                                "; outline-offset: -2px; border-radius: 12px; }");
  }
}

} // namespace reader
