/*
 * Builds the touch paging switch on top of OwnerDrivenSwitch and supplies the style text that
 * draws it, which the panel adds to its own sheet.
 */
#include "sitesettings/touchpaging/TalvoTouchPagingSwitch.h"

#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"

TalvoTouchPagingSwitch::TalvoTouchPagingSwitch(bool isOn, std::function<void()> action)
    : OwnerDrivenSwitch(isOn, [action = std::move(action)](bool) {
        // The toggled value is dropped: the owner works out the new one from its own state. An
        // empty action does nothing.
        if (action) action();
      }) {
  set_name("touchPaging.enabled");
  add_css_class("talvo-touch-switch");
  // The size and the sheet in css() must agree: 50 − 2 × 1 leaves 48 px, twice the 24 px knob, and
  // 30 − 2 × 3 leaves 24 px of height.
  set_size_request(width, height);
  set_valign(Gtk::Align::CENTER);
  applyTexts();
}

void TalvoTouchPagingSwitch::applyTexts() { setAccessibleLabel(*this, AppLanguage::localized("touchPaging.enable")); }

const char* TalvoTouchPagingSwitch::css() {
  // The knob 24 px with the track's 1 px side inset and 3 px above and below: 50 × 30.
  return R"css(
switch.talvo-touch-switch { background: none; background-color: @talvo_controlBorder; border: none; box-shadow: none;
  border-radius: 9999px; padding: 3px 1px; min-width: 0; min-height: 0; outline-color: alpha(@talvo_accent, 0.6); }
switch.talvo-touch-switch:checked { background-color: @talvo_accent; }
switch.talvo-touch-switch > image { opacity: 0; }
switch.talvo-touch-switch > slider { background: none; background-color: white; border: none; border-radius: 9999px;
  min-width: 24px; min-height: 24px; margin: 0; box-shadow: 0 1px 2px rgba(0, 0, 0, 0.18); }
)css";
}
