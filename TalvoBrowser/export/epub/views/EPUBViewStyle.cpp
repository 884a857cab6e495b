/*
 * Supplies the CSS behind the talvo-epub class names and the test that decides whether a typed
 * name is usable. The view constructors call installStyle before they build their widgets, and the
 * forms call isValidName both to enable the confirm button and again before submitting.
 */
#include "export/epub/views/EPUBViewStyle.h"

#include "palvik/PalvikStyle.h"
#include "reader/text/Unicode.h"

namespace epubviews {

// Runs once per constructed view, so the same display is passed repeatedly, under the same "epub"
// key. The @talvo_ colours are not defined in these rules and have to come from other CSS on the
// display.
void installStyle(const Glib::RefPtr<Gdk::Display>& display) {
  palvik::installStyle(display);
  // Rule order matters: a form card carries both talvo-epub-card and talvo-epub-form, which are
  // equally specific, so the later radius of 22px wins over 18px.
  palvik::installDisplayStyle(
      "epub", display,
      ".talvo-epub-card { background-color: @talvo_panel; border: 1px solid @talvo_panelBorder; border-radius: 18px; "
      "box-shadow: 0 8px 20px rgba(0,0,0,0.24); }\n"
      ".talvo-epub-form { border-radius: 22px; }\n"
      ".talvo-epub-progress { background-color: @talvo_panel; border-radius: 20px; padding: 24px; "
      "box-shadow: 0 8px 16px rgba(0,0,0,0.20); color: @talvo_text; font-size: 16px; font-weight: 600; }\n"
      "button.talvo-epub-plain { background: none; border: none; box-shadow: none; border-radius: 0; padding: 0; "
      "color: @talvo_text; }\n"
      "button.talvo-epub-plain:hover { background-color: alpha(@talvo_text, 0.06); }\n"
      "button.talvo-epub-plain:disabled { color: alpha(@talvo_text, 0.35); }\n"
      ".talvo-epub-tab-title { font-size: 16px; font-weight: 500; color: @talvo_text; }\n"
      ".talvo-epub-tab-bar { min-height: 2px; background-color: transparent; }\n"
      ".talvo-epub-tab-bar.selected { background-color: @talvo_text; }\n"
      ".talvo-epub-row-text { font-size: 15px; color: @talvo_text; }\n"
      ".talvo-epub-divider { min-height: 1px; background-color: @talvo_panelBorder; }\n"
      ".talvo-epub-title { font-size: 20px; font-weight: bold; color: @talvo_text; }\n"
      ".talvo-epub-label { font-size: 13px; font-weight: 600; color: @talvo_mutedText; }\n"
      ".talvo-epub-source { font-size: 12px; color: @talvo_mutedText; }\n"
      ".talvo-epub-book { font-size: 15px; font-weight: 600; color: @talvo_text; }\n"
      "entry.talvo-epub-field { font-size: 16px; color: @talvo_text; min-height: 48px; padding: 0 14px; "
      "background-color: @talvo_control; border-radius: 12px; border: none; box-shadow: none; }\n"
      "entry.talvo-epub-field.outlined { border: 1px solid @talvo_controlBorder; }\n"
      "button.talvo-epub-confirm { font-weight: bold; }\n");
}

// Only a trimmed result is tested and the name itself is left alone: " A " passes and keeps its
// spaces, while "   " fails.
bool isValidName(std::string_view name) { return !reader::text::trimWhitespace(name).empty(); }

} // namespace epubviews
