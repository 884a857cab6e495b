/*
 * Turns palette colours and a few fixed values into the CSS of the Wi-Fi transfer sheet and
 * installs it on the default display. The rules are handed over as a function of the colour
 * scheme, not as finished text, so the same template serves light and dark. The class names in it
 * are a contract with ReaderWifiTransferView, which puts them on its widgets; renaming one means
 * changing both places.
 */
#include "reader/transfer/ReaderWifiTransferStyle.h"

#include <gtkmm.h>

#include <fmt/format.h>

#include "palvik/PalvikStyle.h"
#include "palvik/TalvoPalette.h"

namespace {

// This green and the two icon colours below are plain CSS text because they do not come from
// TalvoPalette. The green is the same in both schemes.
constexpr const char* accentGreen = "rgb(53,184,132)";
constexpr const char* lightIcon = "rgb(61,52,47)";
constexpr const char* darkIcon = "rgb(239,230,221)";
// Opacity of the black laid over the window behind the panel; the dark scheme dims more strongly.
constexpr double lightBackdrop = 0.34;
constexpr double darkBackdrop = 0.52;

// fmt reads a single brace as the start of an argument, so the braces that belong to the CSS are
// doubled. In the light scheme "{{ color: {icon}; }}" comes out as "{ color: rgb(61,52,47); }". A
// new placeholder needs a matching fmt::arg below.
std::string transferCss(palvik::ColorScheme scheme) {
  const auto color = [scheme](const PaletteColor& c) { return c.resolved(scheme).css(); };
  const bool dark = scheme == palvik::ColorScheme::dark;
  return fmt::format(
      ".talvo-wifi-backdrop {{ background-color: rgba(0,0,0,{backdrop}); }}\n"
      ".talvo-wifi-panel {{ background-color: {panel}; border-radius: 16px; "
      "box-shadow: 0 12px 22px rgba(0,0,0,0.18); }}\n"
      ".talvo-wifi-icon {{ color: {icon}; }}\n"
      ".talvo-wifi-title {{ color: {text}; font-size: 24px; font-weight: 900; }}\n"
      ".talvo-wifi-instructions {{ color: {muted}; font-size: 16px; }}\n"
      "button.talvo-wifi-close {{ min-width: 50px; min-height: 50px; padding: 0; border-radius: 9999px; border: none; "
      "box-shadow: none; background: alpha({control}, 0.62); color: {text}; }}\n"
      ".talvo-wifi-divider {{ background-color: {border}; min-height: 1px; }}\n"
      ".talvo-wifi-headline {{ color: {text}; font-size: 22px; font-weight: 900; }}\n"
      ".talvo-wifi-count {{ color: {muted}; font-size: 15px; }}\n"
      ".talvo-wifi-refusal {{ color: {danger}; font-size: 15px; }}\n"
      ".talvo-wifi-mark {{ min-width: 56px; min-height: 56px; border: 4px solid {green}; border-radius: 9999px; "
      "color: {green}; }}\n"
      ".talvo-wifi-address {{ min-height: 54px; padding: 0 12px; border-radius: 14px; font-size: 16px; "
      "font-weight: bold; background-color: {control}; color: {text}; }}\n"
      ".talvo-wifi-address.ready {{ background-color: {green}; color: white; }}\n"
      "button.talvo-wifi-copy {{ min-width: 128px; min-height: 48px; padding: 0; border-radius: 14px; border: none; "
      "box-shadow: none; background: {green}; color: white; font-size: 18px; font-weight: 900; }}\n"
      "button.talvo-wifi-copy:disabled {{ opacity: 0.5; }}\n",
      fmt::arg("backdrop", dark ? darkBackdrop : lightBackdrop), fmt::arg("panel", color(TalvoPalette::panel)),
      fmt::arg("icon", dark ? darkIcon : lightIcon), fmt::arg("text", color(TalvoPalette::text)),
      fmt::arg("muted", color(TalvoPalette::mutedText)), fmt::arg("control", color(TalvoPalette::control)),
      fmt::arg("border", color(TalvoPalette::panelBorder)), fmt::arg("green", accentGreen),
      fmt::arg("danger", color(TalvoPalette::danger)));
}

} // namespace

void installReaderWifiTransferStyle() {
  auto display = Gdk::Display::get_default();
  // Without a display there is nothing to attach a style to, so the call does nothing.
  if (!display) return;
  palvik::installStyle(display);
  palvik::installDisplayStyle("reader-wifi-transfer", display,
                              std::function<std::string(palvik::ColorScheme)>(transferCss));
}
