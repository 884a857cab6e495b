/*
 * Turns a button into a bare icon through CSS classes: a shared sheet strips the chrome, while the
 * icon's colour comes from a palette foreground class.
 */
#include "palvik/AccessibleIconButtonStyle.h"

void AccessibleIconButtonStyle::apply(Gtk::Widget& button) const {
  // Every palette foreground class goes first, since a button restyled from accent to danger would
  // otherwise match both colour rules.
  for (const auto* color : TalvoPalette::all()) button.remove_css_class(color->foregroundClass());
  button.add_css_class(styleClass);
  button.add_css_class("flat");
  button.add_css_class(enabledColor.foregroundClass());
}

std::string AccessibleIconButtonStyle::css() {
  return R"css(
button.talvo-icon-button { background: none; border: none; box-shadow: none; padding: 0; min-width: 0; min-height: 0; }
button.talvo-icon-button:hover { background-color: alpha(currentColor, 0.08); }
button.talvo-icon-button:active { background-color: alpha(currentColor, 0.16); }
button.talvo-icon-button:focus-visible { outline: 2px solid @talvo_accent; outline-offset: 1px; }
button.talvo-icon-button:disabled { opacity: 0.38; }
)css";
}
