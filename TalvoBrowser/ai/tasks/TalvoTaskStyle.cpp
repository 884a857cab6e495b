/*
 * Builds the task cards' style sheet and installs it on the default display. talvoTaskCss turns
 * palette colours into CSS for one scheme; installTalvoTaskStyle passes it on as a callback that
 * takes the scheme, so no colour is fixed at install time. The class names in the rules must match
 * those the views add, such as ai-task-row in the menu.
 */
#include "ai/tasks/TalvoTaskStyle.h"

#include <fmt/format.h>

#include "palvik/PalvikStyle.h"
#include "palvik/TalvoPalette.h"

// fmt takes single braces as named arguments, so literal CSS braces are doubled: "{{ opacity:
// 0.45; }}" comes out as "{ opacity: 0.45; }". A new placeholder needs an fmt::arg of the same
// name. The green of ai-task-done is written out and stays the same in every scheme.
std::string talvoTaskCss(palvik::ColorScheme scheme) {
  auto color = [scheme](const PaletteColor& palette) { return palette.resolved(scheme).css(); };
  return fmt::format(
      ".ai-task-card {{ background-color: {canvas}; color: {text}; border-radius: 14px; "
      "box-shadow: 0 0 20px rgba(0,0,0,0.22); }}\n"
      ".ai-task-title {{ font-size: 17px; font-weight: 600; }}\n"
      "button.ai-task-close {{ background: none; border: none; box-shadow: none; padding: 4px; color: {text}; }}\n"
      "button.ai-task-row {{ background: none; background-image: none; border: none; box-shadow: none; "
      "border-radius: 8px; padding: 10px 6px; color: {text}; }}\n"
      "button.ai-task-row:hover {{ background-color: alpha({control}, 0.6); }}\n"
      "button.ai-task-row:disabled {{ opacity: 0.45; }}\n"
      ".ai-task-row-title {{ font-size: 15px; }}\n"
      ".ai-task-caption {{ font-size: 12px; color: {muted}; }}\n"
      ".ai-task-step {{ font-size: 14px; }}\n"
      ".ai-task-detail {{ font-size: 12px; color: {muted}; }}\n"
      ".ai-task-detail.failed {{ color: {danger}; }}\n"
      ".ai-task-done {{ color: #34c759; }}\n"
      ".ai-task-failed {{ color: {danger}; }}\n"
      ".ai-task-editor {{ background-color: {control}; border-radius: 8px; padding: 8px; }}\n"
      ".ai-task-editor textview, .ai-task-editor textview > text {{ background: none; color: {text}; "
      "caret-color: {text}; font-size: 15px; }}\n",
      fmt::arg("canvas", color(TalvoPalette::canvas)), fmt::arg("text", color(TalvoPalette::text)),
      fmt::arg("muted", color(TalvoPalette::mutedText)), fmt::arg("control", color(TalvoPalette::control)),
      fmt::arg("danger", color(TalvoPalette::danger)));
}

// TalvoTaskCardView calls this for each card it builds, so it has to tolerate repeated calls.
void installTalvoTaskStyle() {
  palvik::installDisplayStyle("talvo-ai-task", Gdk::Display::get_default(),
                              [](palvik::ColorScheme scheme) { return talvoTaskCss(scheme); });
}
