/*
 * Writes the AI centre's style sheet as one string and registers it for the default display. The
 * string comes from a fixed template whose colour slots are filled from the palette, resolved for
 * one colour scheme. The registration passes a function rather than finished text, so the sheet
 * can be made for whichever scheme is asked for. Widgets take the look by adding the class names
 * used in the selectors; nothing checks these names, so a class renamed here must be renamed where
 * it is added too.
 */
#include "ai/views/TalvoAICenterStyle.h"

#include <fmt/format.h>

#include "palvik/PalvikStyle.h"
#include "palvik/TalvoPalette.h"

// The result depends only on the scheme and the palette, with no state kept between calls. Sizes,
// radii and shadows are written into the template and are the same in each scheme; only the named
// colours change. Shadows use a fixed black at 0.22 opacity instead of a palette entry.
std::string talvoAICenterCss(palvik::ColorScheme scheme) {
  // Turns a palette entry into CSS colour text for this scheme, so the argument list below can't
  // mix colours of two schemes.
  auto color = [scheme](const PaletteColor& palette) { return palette.resolved(scheme).css(); };
  // Doubled braces come out as single ones and a single pair is a slot: ".ai-title {{ font-size:
  // 28px; }}" becomes ".ai-title { font-size: 28px; }", while {accent} becomes the accent's CSS
  // text. A slot needs a fmt::arg of the same name at the end, or formatting fails. GTK's alpha()
  // scales a colour's opacity, so the person's bubble is the accent at 12%. Rules such as
  // ".ai-card label.ai-muted" are more specific than a lone class, so they win over plainer label
  // colours. A radius of 9999px is cut down to what the box allows, which gives a pill.
  return fmt::format(
      ".ai-card {{ background-color: {canvas}; border-radius: 16px; border: 0.8px solid {panelBorder}; "
      "box-shadow: 0 5px 20px rgba(0,0,0,0.22); }}\n"
      ".ai-card, .ai-panel {{ color: {text}; }}\n"
      ".ai-title {{ font-size: 28px; font-weight: 900; }}\n"
      "button.ai-plain {{ background: none; border: none; box-shadow: none; padding: 0; }}\n"
      "button.ai-round {{ background-color: {control}; border-radius: 9999px; border: none; box-shadow: none; "
      "padding: 0; min-width: 26px; min-height: 26px; color: {text}; }}\n"
      ".ai-tabs button {{ min-height: 30px; padding: 0 18px; }}\n"
      ".ai-muted, .ai-card label.ai-muted, .ai-panel label.ai-muted {{ color: {muted}; }}\n"
      ".ai-card label.ai-accent, .ai-card .talvo-fg-accent {{ color: {accent}; }}\n"
      ".ai-card label.ai-danger, .ai-panel label.ai-danger {{ color: {danger}; }}\n"
      ".ai-menu-title {{ font-size: 14px; font-weight: bold; }}\n"
      ".ai-menu-value {{ font-size: 12px; }}\n"
      "menubutton.ai-menu > button {{ background: none; border: none; box-shadow: none; }}\n"
      "button.ai-provider-row {{ background-color: {control}; background-image: none; border-radius: 20px; border: none; box-shadow: none; "
      "padding: 0 18px; min-height: 76px; }}\n"
      ".ai-provider-name {{ font-size: 17px; font-weight: bold; }}\n"
      ".ai-provider-model {{ font-size: 13px; }}\n"
      "button.ai-add-card {{ background: none; border-radius: 20px; border: 1.2px solid {controlBorder}; "
      "box-shadow: none; padding: 0 22px; min-height: 76px; }}\n"
      ".ai-add-plus {{ font-size: 30px; font-weight: 500; }}\n"
      ".ai-add-label {{ font-size: 19px; font-weight: bold; }}\n"
      ".ai-bottom {{ background-color: {chrome}; }}\n"
      ".ai-address-chip {{ background-color: {control}; border-radius: 9999px; padding: 0 12px; min-height: 28px; "
      "font-size: 12px; }}\n"
      "button.ai-chip {{ background: none; border: 1px solid {addressBorder}; border-radius: 9999px; "
      "box-shadow: none; padding: 0 14px; min-height: 38px; font-size: 14px; font-weight: bold; color: {text}; }}\n"
      ".ai-composer {{ background-color: {chrome}; border: 1px solid {addressBorder}; border-radius: 18px; }}\n"
      ".ai-composer textview, .ai-composer textview > text {{ background: none; color: {text}; "
      "caret-color: {text}; font-size: 15px; }}\n"
      "button.ai-send {{ background: none; border: none; box-shadow: none; color: {accent}; min-width: 48px; "
      "min-height: 48px; padding: 0; }}\n"
      ".ai-bubble {{ border-radius: 16px; padding: 12px; }}\n"
      ".ai-bubble-user {{ background-color: alpha({accent}, 0.12); }}\n"
      ".ai-bubble-assistant {{ background-color: {control}; }}\n"
      ".ai-bubble textview, .ai-bubble textview > text {{ background: none; color: {text}; font-size: 15px; }}\n"
      ".ai-card label.ai-role-user, .ai-panel label.ai-role-user {{ color: {accent}; font-size: 12px; "
      "font-weight: bold; }}\n"
      ".ai-card label.ai-role-assistant, .ai-panel label.ai-role-assistant {{ color: {muted}; font-size: 12px; "
      "font-weight: bold; }}\n"
      ".ai-search {{ background-color: {control}; border-radius: 9999px; border: none; box-shadow: none; "
      "padding: 0 16px; min-height: 46px; color: {text}; }}\n"
      "button.ai-history-row {{ background-color: {panel}; background-image: none; border: none; box-shadow: none; border-radius: 12px; "
      "padding: 6px 12px; min-height: 60px; }}\n"
      ".ai-history-title {{ font-size: 16px; font-weight: bold; }}\n"
      ".ai-history-meta {{ font-size: 12px; }}\n"
      ".ai-panel {{ background-color: {chrome}; border-radius: 24px; box-shadow: 0 0 24px rgba(0,0,0,0.22); }}\n"
      ".ai-editor {{ border-radius: 14px; }}\n"
      ".ai-detail-title {{ font-size: 20px; font-weight: 900; }}\n"
      "button.ai-text-button, button.ai-text-button label {{ color: {accent}; }}\n"
      ".ai-editor-title {{ font-size: 20px; font-weight: 500; }}\n"
      ".ai-caption {{ font-size: 12px; }}\n"
      ".ai-caption-bold {{ font-size: 14px; font-weight: bold; }}\n"
      "button.ai-type-chip {{ background-color: {control}; background-image: none; border: 1px solid {controlBorder}; border-radius: 9999px; "
      "box-shadow: none; min-height: 40px; font-size: 14px; font-weight: bold; color: {text}; }}\n"
      "button.ai-type-chip.selected {{ background-color: alpha({accent}, 0.14); border-color: alpha({accent}, 0.5); "
      "color: {accent}; }}\n"
      ".ai-field {{ background-color: {control}; border-radius: 16px; padding: 0 14px; min-height: 62px; }}\n"
      ".ai-field entry, .ai-field text {{ background: none; border: none; box-shadow: none; color: {text}; "
      "caret-color: {text}; }}\n"
      ".ai-field entry > text > placeholder {{ color: {muted}; }}\n"
      "button.ai-save, button.ai-save label {{ color: {accent}; font-size: 16px; font-weight: 600; }}\n"
      "button.ai-destructive, button.ai-destructive label {{ color: {danger}; }}\n",
      fmt::arg("canvas", color(TalvoPalette::canvas)), fmt::arg("panelBorder", color(TalvoPalette::panelBorder)),
      fmt::arg("text", color(TalvoPalette::text)), fmt::arg("muted", color(TalvoPalette::mutedText)),
      fmt::arg("control", color(TalvoPalette::control)), fmt::arg("controlBorder", color(TalvoPalette::controlBorder)),
      fmt::arg("accent", color(TalvoPalette::accent)), fmt::arg("danger", color(TalvoPalette::danger)),
      fmt::arg("chrome", color(TalvoPalette::chrome)), fmt::arg("panel", color(TalvoPalette::panel)),
      fmt::arg("addressBorder", color(TalvoPalette::addressBorder)));
}

// TalvoAICenterView calls this from its constructor, so it runs again for each centre that is
// built. The default display is null until GTK has opened one, so it must not be called before GTK
// is initialised.
void installTalvoAICenterStyle() {
  // The callback captures nothing, so it stays valid after the view that asked for the style is
  // gone.
  palvik::installDisplayStyle("talvo-ai-center", Gdk::Display::get_default(),
                              [](palvik::ColorScheme scheme) { return talvoAICenterCss(scheme); });
}
