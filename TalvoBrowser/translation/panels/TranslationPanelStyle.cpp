/*
 * Holds the stylesheet of the two translation panels and works out how large their cards may be in
 * a given area. The size functions are pure arithmetic: each leaves 32 free, then clamps the
 * result. The switch's knob is moved by its margins alone: 3 + 24 + 25 fills the 52 width in both
 * states, and the talvo-tr-on class swaps the two sides. The rules use named colours such as
 * @talvo_panel without defining them, so they depend on definitions made outside this sheet.
 */
#include "translation/panels/TranslationPanelStyle.h"

#include <algorithm>

#include "palvik/PalvikStyle.h"
#include "panels/PanelsStyle.h"

namespace {

// The switch is 52 × 30 with a 24 knob inset 3; it slides in 0.16 s.
const char* css = R"css(
.talvo-tr-card { background-color: @talvo_panel; color: @talvo_text; border-radius: 25px;
  box-shadow: 0 0 20px rgba(0, 0, 0, 0.28); padding: 0 14px; }
.talvo-tr-settings { padding: 10px 0; }
.talvo-tr-engines { padding: 18px 0 14px 0; }
.talvo-tr-languages { padding: 18px 0 16px 0; }
.talvo-tr-title { font-size: 16px; font-weight: 700; }
button.talvo-tr-plain { background: none; border: none; box-shadow: none; padding: 0; border-radius: 0;
  min-height: 0; min-width: 0; color: @talvo_text; }
button.talvo-tr-plain:hover { background-color: alpha(@talvo_control, 0.6); }
button.talvo-tr-close { min-width: 38px; min-height: 38px; padding: 0; border-radius: 19px; border: none;
  background-color: @talvo_control; color: @talvo_text; box-shadow: 0 0 8px rgba(0, 0, 0, 0.18); }
.talvo-tr-close image { -gtk-icon-size: 19px; }
.talvo-tr-row-title { font-size: 15px; }
.talvo-tr-row-value { font-size: 13px; color: @talvo_mutedText; }
.talvo-tr-error { font-size: 12px; color: @talvo_danger; }
.talvo-tr-check { font-size: 20px; }
.talvo-tr-switch { min-width: 52px; min-height: 30px; border-radius: 15px; background-color: @talvo_control;
  box-shadow: inset 0 0 0 0.5px @talvo_controlBorder; transition: background-color 160ms ease-out; }
.talvo-tr-switch.talvo-tr-on { background-color: @talvo_accent; box-shadow: none; }
.talvo-tr-knob { min-width: 24px; min-height: 24px; border-radius: 12px; background-color: white;
  box-shadow: 0 0 0 0.5px rgba(0, 0, 0, 0.12); margin: 3px 25px 3px 3px; transition: margin 160ms ease-out; }
.talvo-tr-on .talvo-tr-knob { margin: 3px 3px 3px 25px; }
.talvo-tr-busy { min-width: 30px; min-height: 30px; border-radius: 15px; background-color: @talvo_accent; color: white; }
button.talvo-tr-back { background-color: @talvo_control; border-radius: 18px; padding: 0 12px; min-height: 42px;
  border: none; box-shadow: none; color: @talvo_text; }
.talvo-tr-back-title { font-size: 15px; }
.talvo-tr-back-value { font-size: 12px; color: @talvo_mutedText; }
.talvo-tr-divider { background-color: alpha(@talvo_panelBorder, 0.7); min-height: 1px; }
.talvo-ptr-card { background-color: @talvo_panel; color: @talvo_text; border-radius: 14px;
  box-shadow: 0 0 20px rgba(0, 0, 0, 0.22); }
.talvo-ptr-title { font-weight: 700; font-size: 15px; }
.talvo-ptr-caption { font-size: 12px; color: @talvo_mutedText; }
.talvo-ptr-check { font-size: 18px; }
.talvo-ptr-native { font-size: 15px; }
.talvo-ptr-chinese { font-size: 12px; color: @talvo_mutedText; }
)css";

} // namespace

// The floor is applied before the cap, so the result stays within 1 to 460: a height of 20 gives
// 1, 300 gives 268, and from 492 up it is 460.
int translationLanguagePageHeight(int areaHeight) { return std::min(std::max(areaHeight - 32, 1), 460); }

PanelSize paragraphTranslationCardSize(int areaWidth, int areaHeight) {
  // Width and height are clamped separately, so an area of 1000 × 500 gives 520 × 468. The floor
  // here is 0, not 1, so an area of 32 or less gives an empty side.
  return PanelSize{std::min(std::max(areaWidth - 32, 0), 520), std::min(std::max(areaHeight - 32, 0), 600)};
}

void installTranslationPanelStyle(const Glib::RefPtr<Gdk::Display>& display) {
  // The shared panel style goes in first, so a caller needs only this one call for a display.
  installPanelsStyle(display);
  palvik::installDisplayStyle("translation-panels", display, css);
}
