/*
 * Holds the panels' style sheet as one string, installs it for a display, and switches the palette
 * class that colours a widget. Widgets are tied to the sheet by class names alone, so a class
 * renamed here has to be renamed where it is added.
 */
#include "panels/PanelsStyle.h"


#include "palvik/PalvikStyle.h"
#include "palvik/TalvoPalette.h"

namespace {

// The menu rules take their colours from @talvo_ names, which this sheet uses but does not define.
// The H5 rules mostly carry fixed colours in pairs, chosen by talvo-h5-day or talvo-h5-night on
// the card. Where two rules meet, the one with more classes wins: a disabled plain button fades to
// 0.5, but one with talvo-fg-mutedText stays at 1. The H5 card's shadow is moved down 6px and
// blurred by 20px, so it reaches about 26px below the card; the room left around the card has to
// grow with it.
const char* css = R"css(
@keyframes talvo-panels-fade-in { from { opacity: 0; } to { opacity: 1; } }
.talvo-panels-fade { animation: talvo-panels-fade-in 150ms ease-out; }

.talvo-menu-card { background-color: @talvo_panel; color: @talvo_text; border: 0.8px solid @talvo_panelBorder;
  border-radius: 16px; box-shadow: 0 7px 18px rgba(0, 0, 0, 0.2); padding: 14px 18px 8px 18px; }
.talvo-menu-header { padding-bottom: 8px; }
.talvo-menu-header-title { font-size: 20px; font-weight: 600; }
button.talvo-menu-header-close { min-width: 44px; min-height: 44px; padding: 0; }
.talvo-menu-header-close image { -gtk-icon-size: 14px; }
button.talvo-menu-plain { background: none; border: none; box-shadow: none; padding: 0; border-radius: 0;
  min-height: 0; min-width: 0; }
button.talvo-menu-plain:hover { background-color: alpha(@talvo_control, 0.6); }
button.talvo-menu-plain:disabled { opacity: 0.5; }
button.talvo-menu-plain.talvo-fg-mutedText:disabled { opacity: 1; }
.talvo-menu-row { min-height: 48px; }
.talvo-menu-row-title { font-size: 17px; }
.talvo-menu-row-state { font-size: 13px; }
.talvo-menu-tools { border-top: 1px solid @talvo_controlBorder; padding-top: 8px; }
.talvo-menu-tool { min-height: 42px; padding: 0 10px; }
.talvo-menu-tool-title { font-size: 14px; }
.talvo-menu-tool image.talvo-menu-tool-symbol { -gtk-icon-size: 18px; }
.talvo-menu-chevron { -gtk-icon-size: 11px; opacity: 0.6; }
.talvo-menu-textsize { background-color: @talvo_control; border-radius: 20px; min-height: 48px; }
.talvo-menu-separator { background-color: @talvo_controlBorder; min-width: 1px; }
.talvo-menu-textsize-label { font-size: 15px; }
button.talvo-menu-translate { border-radius: 20px; min-height: 48px; padding: 0 14px; border: none; box-shadow: none;
  background-color: @talvo_control; color: @talvo_text; }
button.talvo-menu-translate.talvo-menu-on { background-color: @talvo_accent; color: white; }
button.talvo-menu-translate:disabled { opacity: 0.5; }
.talvo-menu-translate-title { font-size: 14px; font-weight: 600; }
.talvo-menu-foot { border-top: 1px solid alpha(@talvo_controlBorder, 0.72); min-height: 40px; }
.talvo-menu-link-title { font-size: 12px; }

.talvo-h5-card { color: @talvo_text; border-radius: 14px; box-shadow: 0 6px 20px rgba(0, 0, 0, 0.22); }
.talvo-h5-day.talvo-h5-card { background-color: rgb(255, 255, 255); }
.talvo-h5-night.talvo-h5-card { background-color: rgb(43, 52, 54); }
.talvo-h5-title { font-size: 17px; font-weight: 600; }
button.talvo-h5-close { min-width: 28px; min-height: 28px; padding: 0; }
.talvo-h5-value { font-size: 20px; font-feature-settings: "tnum"; }
.talvo-h5-day .talvo-h5-value { color: rgb(180, 56, 28); }
.talvo-h5-night .talvo-h5-value { color: rgb(255, 150, 125); }
button.talvo-h5-preset { border: none; box-shadow: none; background-image: none; border-radius: 8px; padding: 6px 0;
  font-size: 12px; }
.talvo-h5-day button.talvo-h5-preset { color: rgb(84, 92, 102); background-color: rgba(118, 128, 140, 0.15); }
.talvo-h5-night button.talvo-h5-preset { color: rgba(255, 255, 255, 0.78); background-color: rgba(255, 255, 255, 0.09); }
.talvo-h5-day button.talvo-h5-preset.talvo-h5-current { color: rgb(180, 56, 28); background-color: rgba(232, 93, 63, 0.15); }
.talvo-h5-night button.talvo-h5-preset.talvo-h5-current { color: rgb(255, 180, 160); background-color: rgba(255, 122, 92, 0.15); }
.talvo-h5-day scale trough highlight { background-color: rgb(232, 93, 63); border-color: rgb(232, 93, 63); }
.talvo-h5-night scale trough highlight { background-color: rgb(255, 122, 92); border-color: rgb(255, 122, 92); }
)css";

} // namespace

// The base style is installed along with the panels' own sheet, so a panel needs just this one
// call before it is shown.
void installPanelsStyle(const Glib::RefPtr<Gdk::Display>& display) {
  palvik::installStyle(display);
  palvik::installDisplayStyle("panels", display, css);
}

void setPaletteForeground(Gtk::Widget& widget, const PaletteColor& color) {
  // Every palette class is removed first, because the widget does not record which one it has, and
  // with two of them the order of the rules in the sheet would decide the colour. A colour that is
  // not in TalvoPalette::all() would not be removed by a later call.
  for (const PaletteColor* each : TalvoPalette::all()) widget.remove_css_class(each->foregroundClass());
  widget.add_css_class(color.foregroundClass());
}
