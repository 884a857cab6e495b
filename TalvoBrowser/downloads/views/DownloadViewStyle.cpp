/*
 * Formats one CSS text for the download card, its capsule buttons, the completion bubble and the
 * toast, and registers it for a display. Text sizes and the two accents are filled in as values,
 * while panel, text and control colours stay names that GTK looks up. The selectors must match the
 * class names the views pass to add_css_class.
 */
#include "downloads/views/DownloadViewStyle.h"

#include <fmt/format.h>

#include "downloads/views/DownloadViewMetrics.h"
#include "palvik/PalvikStyle.h"

namespace downloadviews {

void installStyle(const Glib::RefPtr<Gdk::Display>& display) {
  // The sheet uses names such as @talvo_panel that belong to the palette, so the palette goes in
  // first.
  palvik::installStyle(display);
  // These come out as 15.00pt, 12.75pt and 10.50pt.
  const std::string title = scaledFontSize(20), body = scaledFontSize(17), subtitle = scaledFontSize(14);
  // fmt takes a single brace as a placeholder, so the CSS braces are doubled. The numbers index
  // the argument list at the end, where {1} serves several rules; a new argument belongs last, or
  // the others shift.
  const std::string css = fmt::format(
      ".talvo-download-card {{ background-color: @talvo_panel; border-radius: 30px; "
      "border: 0.8px solid @talvo_panelBorder; box-shadow: 0 0 24px rgba(0,0,0,0.24); padding: 26px 20px 22px 20px; }}\n"
      ".talvo-download-title {{ color: @talvo_text; font-weight: bold; font-size: {0}; }}\n"
      "button.talvo-download-close {{ min-width: 42px; min-height: 42px; padding: 0; border-radius: 9999px; "
      "border: none; background: @talvo_control; color: @talvo_text; box-shadow: 0 0 10px rgba(0,0,0,0.12); }}\n"
      ".talvo-download-filebox {{ min-height: 50px; padding: 0 16px; background-color: @talvo_control; "
      "border-radius: 14px; border: 1px solid @talvo_controlBorder; }}\n"
      ".talvo-download-filename {{ color: @talvo_mutedText; font-size: {1}; }}\n"
      ".talvo-download-question {{ color: @talvo_text; font-size: {1}; min-height: 34px; }}\n"
      "button.talvo-download-capsule {{ min-height: 50px; padding: 0 14px; border-radius: 9999px; border: none; "
      "box-shadow: none; font-weight: bold; font-size: {1}; }}\n"
      "button.talvo-download-accent {{ background: {3}; color: white; }}\n"
      "button.talvo-download-plain {{ background: @talvo_control; color: @talvo_text; }}\n"
      "button.talvo-download-completion {{ background: none; border: none; box-shadow: none; padding: 0; "
      "min-height: 0; min-width: 0; }}\n"
      ".talvo-download-completion-title {{ color: @talvo_text; font-weight: bold; font-size: {1}; }}\n"
      ".talvo-download-completion-subtitle {{ color: @talvo_mutedText; font-size: {2}; }}\n"
      ".talvo-download-badge {{ color: {4}; }}\n"
      ".talvo-download-toast {{ padding: 0 16px; min-height: 54px; background-color: @talvo_panel; "
      "border-radius: 9999px; border: 0.8px solid @talvo_panelBorder; box-shadow: 0 4px 10px rgba(0,0,0,0.22); }}\n"
      ".talvo-download-toast-icon {{ border-radius: 9999px; }}\n"
      ".talvo-download-toast-text {{ color: @talvo_text; font-size: {1}; }}\n",
      title, body, subtitle, questionAccent.css(), completionAccent.css());
  // The view constructors call this function for each view, always with the same sheet name.
  palvik::installDisplayStyle("downloads", display, css);
}

} // namespace downloadviews
