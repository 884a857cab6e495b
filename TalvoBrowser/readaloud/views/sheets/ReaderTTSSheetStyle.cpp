/*
 * Puts together the stylesheet of the read-aloud sheets and offers the helpers that tie widgets to
 * it. The text is a base part followed by dark overrides, which are written once and rendered for
 * a given scope. The helpers mostly add and remove class names, so a name used in a sheet has to
 * match a selector here, or the widget keeps the theme's look. Selection is the one state that
 * goes two ways, to the style and to assistive technologies. The Escape helper uses no style and
 * depends on whether its widget is mapped.
 */
#include "readaloud/views/sheets/ReaderTTSSheetStyle.h"

#include "app/style/Accessibility.h"

#include "palvik/PalvikStyle.h"

#include <fmt/format.h>

#include "readaloud/views/TalvoReaderTTSSheets.h"
#include <string_view>

namespace {

// Order matters between rules of equal weight, because the later one wins. button.reader-tts-plain
// clears borders, padding and corner radius, and the timer row, speed and chapter rules after it
// put back what they need, such as the chapter's bottom line. Moved below them, the plain rule
// would wipe those out. State classes such as selected, current and marked are written together
// with the class of their row, so they outweigh its normal colours.
constexpr const char* sheetCss = R"css(
.reader-tts-card { background-color: white; border-radius: 16px; box-shadow: 0 0 28px rgba(0,0,0,0.28); }
.reader-tts-card.dark { background-color: rgb(43,52,54); }
.reader-tts-card-content { padding: 18px; }
.reader-tts-title { font-size: 17px; font-weight: 900; }
.reader-tts-title.ink { color: rgb(17,24,32); }
.reader-tts-title.light { color: rgba(255,255,255,0.94); }
button.reader-tts-capsule { border: none; box-shadow: none; background-image: none; border-radius: 999px;
  min-height: 50px; padding: 0 16px; font-size: 16px; font-weight: 900; }
button.reader-tts-capsule.light { color: rgb(17,24,32); background-color: rgb(241,244,248); }
button.reader-tts-capsule.dark { color: rgba(255,255,255,0.94); background-color: rgba(255,255,255,0.12); }
button.reader-tts-capsule.blue { color: rgb(45,111,200); background-color: rgb(233,241,255); }
button.reader-tts-capsule:disabled { opacity: 0.5; }
button.reader-tts-plain { border: none; box-shadow: none; background: none; padding: 0; border-radius: 0; }
button.reader-tts-timer-row { min-height: 52px; color: rgb(17,24,32); font-size: 16px; font-weight: 500;
  border-bottom: 1px solid rgba(0,0,0,0.06); }
button.reader-tts-timer-row.selected { color: rgb(232,93,63); font-weight: 900; }
button.reader-tts-speed { min-height: 34px; border-radius: 12px; font-size: 12px; font-weight: 900;
  color: rgba(255,255,255,0.58); }
button.reader-tts-speed.selected { color: rgb(255,122,92); background-color: rgba(255,255,255,0.10); }
.reader-tts-speed-row { color: rgba(255,255,255,0.86); font-size: 15px; font-weight: 900; min-height: 58px; }
.reader-tts-speed-badge { min-width: 70px; min-height: 36px; border-radius: 999px; font-size: 18px; font-weight: 900;
  color: rgb(255,122,92); background-color: rgba(255,255,255,0.10); }
.reader-tts-speed-row scale trough highlight { background: rgb(255,122,92); border-color: rgb(255,122,92); }
.reader-tts-speed-row scale trough slider { background: rgb(255,122,92); border-color: rgb(255,122,92);
  box-shadow: none; outline-color: rgba(255,122,92,0.5); }
.reader-tts-speed-row scale trough { background: rgba(255,255,255,0.2); }
.reader-tts-playlist-card { background-color: rgb(255,255,255); border-radius: 30px;
  box-shadow: 0 0 28px rgba(0,0,0,0.28); }
.reader-tts-playlist-header { font-size: 17px; font-weight: 900; color: rgb(17,24,32); padding: 24px 0; }
.reader-tts-playlist-rows { background: none; }
button.reader-tts-chapter { border-bottom: 1px solid rgba(0,0,0,0.06); color: rgb(58,65,74); font-size: 16px;
  font-weight: 700; }
button.reader-tts-chapter.current { color: rgb(232,93,63); font-weight: 900; }
.reader-tts-chapter-indicator { font-size: 12px; font-weight: 400; color: rgb(232,93,63); }
.reader-tts-voice-sheet { background-color: rgb(255,255,255); border-radius: 28px 28px 0 0; color: rgb(17,24,32); }
.reader-tts-grabber { background-color: rgba(0,0,0,0.18); border-radius: 999px; min-width: 42px; min-height: 5px; }
.reader-tts-voice-title { font-size: 17px; font-weight: 900; }
.reader-tts-badge { font-size: 12px; font-weight: 700; color: rgb(118,128,140); background-color: rgb(241,244,248);
  border-radius: 999px; padding: 7px 12px; }
.reader-tts-search { background-color: rgb(241,244,248); border-radius: 14px; min-height: 42px; padding: 0 13px;
  font-size: 14px; font-weight: 600; }
.reader-tts-search entry, .reader-tts-search text { background: none; border: none; box-shadow: none; outline: none;
  color: rgb(17,24,32); padding: 0; min-height: 0; }
.reader-tts-search image.reader-tts-grey { color: rgb(118,128,140); }
.reader-tts-search button { color: rgb(17,24,32); }
.reader-tts-section-title { font-size: 13px; font-weight: 900; }
.reader-tts-count { font-size: 11px; font-weight: 900; color: rgb(118,128,140); background-color: rgb(241,244,248);
  border-radius: 999px; padding: 3px 7px; }
.reader-tts-detected-name { color: rgb(53,132,228); }
.reader-tts-note { font-size: 13px; font-weight: 600; color: rgb(118,128,140); }
.reader-tts-no-match { font-size: 14px; font-weight: 700; color: rgb(118,128,140); }
.reader-tts-no-voices { font-size: 15px; font-weight: 700; color: rgb(118,128,140); }
button.reader-tts-voice { border-radius: 18px; padding: 9px 14px; min-height: 62px; }
button.reader-tts-voice.marked { background-color: rgb(255,241,237); }
.reader-tts-voice-initial { min-width: 42px; min-height: 42px; border-radius: 999px; font-size: 18px; font-weight: 900;
  color: rgb(83,96,109); background-color: rgb(239,243,247); }
button.marked .reader-tts-voice-initial { color: white; background-color: rgb(232,93,63); }
.reader-tts-voice-name { font-size: 16px; font-weight: 900; color: rgb(17,24,32); }
button.marked .reader-tts-voice-name { color: rgb(232,93,63); }
.reader-tts-voice-detail { font-size: 12px; color: rgb(118,128,140); }
.reader-tts-check { color: rgb(232,93,63); }
button.reader-tts-download { border-radius: 18px; padding: 12px 14px; background-color: rgb(236,245,255); }
.reader-tts-download-icon { color: rgb(45,111,200); }
.reader-tts-download-title { font-size: 15px; font-weight: 900; color: rgb(17,24,32); }
.reader-tts-grey { color: rgb(118,128,140); }
.reader-tts-guide { background-color: rgb(246,248,251); color: rgb(17,24,32); }
.reader-tts-guide-bar { padding: 10px 16px; border-bottom: 1px solid rgba(0,0,0,0.08); background-color: rgb(246,248,251); }
.reader-tts-guide-title { font-weight: 700; font-size: 15px; color: rgb(17,24,32); }
button.reader-tts-guide-done { color: rgb(45,111,200); font-weight: 700; background: none; border: none; box-shadow: none; }
button.reader-tts-prominent { background-color: rgb(45,111,200); color: white; border-radius: 8px; padding: 8px 14px;
  border: none; box-shadow: none; background-image: none; font-weight: 600; }
)css";

// The light sheets' dark face (the sleep timer, the playlist, the voices): the speed sheet's
// card colour with light text and the accent lifted for it. Under `scope` ("" for the whole
// display in the dark scheme, the panel's night class otherwise). The voice guide stays light.
std::string darkSheetsCss(std::string_view scope) {
  // {0} is the scope and doubled braces come out as single ones, so a new rule needs {{ and }}.
  // Every selector in a comma list carries its own {0}; one without it would apply outside the
  // scope too, turning that part dark in a light sheet. The scope brings its own trailing space,
  // which makes it an ancestor selector: without the space, the night class and the sheet's class
  // would have to sit on the same widget.
  return fmt::format(R"css(
{0}.reader-tts-timer-sheet .reader-tts-card {{ background-color: rgb(43,52,54); }}
{0}.reader-tts-timer-sheet .reader-tts-title.ink {{ color: rgba(255,255,255,0.94); }}
{0}.reader-tts-timer-sheet button.reader-tts-timer-row {{ color: rgba(255,255,255,0.86);
  border-bottom-color: rgba(255,255,255,0.08); }}
{0}.reader-tts-timer-sheet button.reader-tts-timer-row.selected {{ color: rgb(255,122,92); }}
{0}.reader-tts-timer-sheet button.reader-tts-capsule.light,
{0}.reader-tts-playlist-card button.reader-tts-capsule.light {{ color: rgba(255,255,255,0.94);
  background-color: rgba(255,255,255,0.12); }}
{0}.reader-tts-playlist-card {{ background-color: rgb(43,52,54); }}
{0}.reader-tts-playlist-card .reader-tts-playlist-header {{ color: rgba(255,255,255,0.94); }}
{0}.reader-tts-playlist-card button.reader-tts-chapter {{ color: rgba(255,255,255,0.86);
  border-bottom-color: rgba(255,255,255,0.08); }}
{0}.reader-tts-playlist-card button.reader-tts-chapter.current,
{0}.reader-tts-playlist-card .reader-tts-chapter-indicator {{ color: rgb(255,122,92); }}
{0}.reader-tts-voice-sheet {{ background-color: rgb(43,52,54); color: rgba(255,255,255,0.94); }}
{0}.reader-tts-voice-sheet .reader-tts-grabber {{ background-color: rgba(255,255,255,0.24); }}
{0}.reader-tts-voice-sheet .reader-tts-badge, {0}.reader-tts-voice-sheet .reader-tts-count {{
  color: rgb(176,186,196); background-color: rgba(255,255,255,0.10); }}
{0}.reader-tts-voice-sheet .reader-tts-search {{ background-color: rgba(255,255,255,0.10); }}
{0}.reader-tts-voice-sheet .reader-tts-search entry, {0}.reader-tts-voice-sheet .reader-tts-search text,
{0}.reader-tts-voice-sheet .reader-tts-search button {{ color: rgba(255,255,255,0.94); }}
{0}.reader-tts-voice-sheet .reader-tts-grey, {0}.reader-tts-voice-sheet .reader-tts-search image.reader-tts-grey,
{0}.reader-tts-voice-sheet .reader-tts-note, {0}.reader-tts-voice-sheet .reader-tts-no-match,
{0}.reader-tts-voice-sheet .reader-tts-no-voices, {0}.reader-tts-voice-sheet .reader-tts-voice-detail {{
  color: rgb(176,186,196); }}
{0}.reader-tts-voice-sheet .reader-tts-detected-name {{ color: rgb(130,178,245); }}
{0}.reader-tts-voice-sheet button.reader-tts-voice.marked {{ background-color: rgba(255,122,92,0.10); }}
{0}.reader-tts-voice-sheet .reader-tts-voice-initial {{ color: rgb(214,220,226);
  background-color: rgba(255,255,255,0.10); }}
{0}.reader-tts-voice-sheet button.marked .reader-tts-voice-initial {{ color: white; background-color: rgb(200,70,45); }}
{0}.reader-tts-voice-sheet .reader-tts-voice-name, {0}.reader-tts-voice-sheet .reader-tts-download-title {{
  color: rgba(255,255,255,0.94); }}
{0}.reader-tts-voice-sheet button.marked .reader-tts-voice-name, {0}.reader-tts-voice-sheet .reader-tts-check {{
  color: rgb(255,150,125); }}
{0}.reader-tts-voice-sheet button.reader-tts-download {{ background-color: rgba(83,145,230,0.20); }}
{0}.reader-tts-voice-sheet .reader-tts-download-icon {{ color: rgb(130,178,245); }}
{0}.reader-tts-voice-sheet button.reader-tts-capsule.blue {{ color: rgb(150,190,248);
  background-color: rgba(83,145,230,0.20); }}
)css",
                     scope);
}

} // namespace

// The sheets and the chapter list call this first in their constructors, so each can be built
// without relying on another having installed the style.
void installReaderTTSSheetStyle() {
  palvik::installDisplayStyle("talvo-readaloud-sheets", Gdk::Display::get_default(), [](palvik::ColorScheme scheme) {
    // The base comes first because some dark rules, such as the playlist card's background, weigh
    // the same as their base rule when the scope is empty and win only by coming later. The scoped
    // copy is part of the text in both schemes, so night mode needs nothing more than its class on
    // an ancestor.
    std::string css = sheetCss + darkSheetsCss(fmt::format(".{} ", readaloud::readerTTSNightClass));
    // With an empty scope the same rules match everywhere on the display, whether or not the night
    // class is set.
    if (scheme == palvik::ColorScheme::dark) css += darkSheetsCss("");
    return css;
  });
}

// Meant to run once per button: it adds a colour class and removes none, so a second call with
// another style would leave both in place.
void setUpReaderTTSCapsuleButton(Gtk::Button& button, ReaderTTSCapsuleStyle style) {
  button.add_css_class("reader-tts-capsule");
  // The short names take effect through selectors that also require reader-tts-capsule, which is
  // why both classes are added.
  switch (style) {
  case ReaderTTSCapsuleStyle::light: button.add_css_class("light"); break;
  case ReaderTTSCapsuleStyle::dark: button.add_css_class("dark"); break;
  case ReaderTTSCapsuleStyle::blue: button.add_css_class("blue"); break;
  }
  button.set_hexpand(true);
  // A button without a label has no child to wrap, so callers set one before this call, even an
  // empty one. Texts set later go into the same label and keep the wrapping, which lets long
  // translations break instead of widening the sheet.
  if (auto* label = dynamic_cast<Gtk::Label*>(button.get_child())) label->set_wrap(true);
}

// The base title class sets only size and weight. `cssClass` has to be one the stylesheet pairs
// with it, ink for light cards or light for dark ones; another name leaves the theme's text
// colour.
void setUpReaderTTSSheetTitle(Gtk::Label& label, const char* cssClass) {
  label.add_css_class("reader-tts-title");
  label.add_css_class(cssClass);
  label.set_hexpand(true);
  label.set_wrap(true);
  // Centres the lines against each other once the title wraps; expanding alone would only widen
  // the label.
  label.set_justify(Gtk::Justification::CENTER);
}

void addReaderTTSEscapeShortcut(Gtk::Widget& widget, std::function<void()> action) {
  auto controller = Gtk::ShortcutController::create();
  // Global scope lets the root window handle the key, so Escape works wherever the focus is and
  // not just inside the widget.
  controller->set_scope(Gtk::ShortcutScope::GLOBAL);
  controller->add_shortcut(Gtk::Shortcut::create(
      Gtk::KeyvalTrigger::create(GDK_KEY_Escape),
      Gtk::CallbackAction::create([&widget, action = std::move(action)](Gtk::Widget&, const Glib::VariantBase&) {
        // An unmapped widget returns false, which leaves the key to other handlers. Without this
        // test a hidden sheet would swallow Escape and run its action unseen.
        if (!widget.get_mapped()) return false;
        action();
        return true;
      })));
  // The widget holds the controller from here on, so the handler that refers to the widget belongs
  // to that same widget.
  widget.add_controller(controller);
}

// Has to be called with false as well as true: playlist rows and speed buttons are reused, and a
// widget that was selected before keeps its class until it is removed here. Repeating the same
// state is harmless. `cssClass` must be the same in both calls, or the old mark stays.
void markReaderTTSSelected(Gtk::Widget& widget, bool selected, const char* cssClass) {
  if (selected)
    widget.add_css_class(cssClass);
  else
    widget.remove_css_class(cssClass);
  // Set in both cases, so the spoken state follows the visible one.
  setAccessibleSelected(widget, selected);
}
