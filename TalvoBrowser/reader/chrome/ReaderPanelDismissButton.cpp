/*
 * Makes a square close button that runs one stored action, from a click or from Escape. The
 * constructor sets labels, style and both input paths; later only a language change or setStyle()
 * alters the look. An empty action is allowed: the click then does nothing and Escape is left to
 * others.
 */
#include "reader/chrome/ReaderPanelDismissButton.h"

#include "app/style/Accessibility.h"
#include "app/style/WidgetCss.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"

namespace reader {

// Uses the same values as ReaderDesktopPageControls::foregroundColor(), and backgroundColor()
// those of its fillColor(); a change to one look has to be made in both places.
ReaderColor ReaderPanelDismissButton::glyphColor(ReaderTheme theme) {
  return chromeColor(theme, ReaderColor::rgb255(167, 173, 184), 0.62);
}

ReaderColor ReaderPanelDismissButton::backgroundColor(ReaderTheme theme) {
  return chromeColor(theme, ReaderColor::rgb255(36, 40, 48), 0.07);
}

void ReaderPanelDismissButton::applyTexts() {
  const auto text = AppLanguage::localized("common.close");
  setAccessibleLabel(*this, text);
  palvik::setTooltip(*this, text);
}

ReaderPanelDismissButton::~ReaderPanelDismissButton() = default;

ReaderPanelDismissButton::ReaderPanelDismissButton(ReaderSurfaceStyle style, std::function<void()> close)
    : closeAction(std::move(close)) {
  set_name("reader.panel.dismiss");
  add_css_class("reader-panel-dismiss");
  set_size_request(side, side);
  set_halign(Gtk::Align::CENTER);
  set_valign(Gtk::Align::CENTER);
  set_focus_on_click(false);
  auto glyph = Gtk::make_managed<Gtk::Image>();
  glyph->set_from_icon_name("window-close-symbolic");
  glyph->set_pixel_size(13);
  set_child(*glyph);
  applyTexts();
  languageChanged = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  setStyle(style);

  signal_clicked().connect([this] {
    if (closeAction) closeAction();
  });
  // A disabled button takes neither the click nor the key.
  auto keys = Gtk::ShortcutController::create();
  // Global scope lets Escape work wherever the focus is in the window, not just on this button.
  // That is why the callback has to check for itself that the button is enabled and on screen.
  keys->set_scope(Gtk::ShortcutScope::GLOBAL);
  keys->add_shortcut(Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_Escape),
                                           Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
                                             // Returning false leaves the key unhandled, so a
                                             // hidden or disabled button does not swallow an
                                             // Escape meant for something else.
                                             if (!is_sensitive() || !get_mapped() || !closeAction) return false;
                                             closeAction();
                                             return true;
                                           })));
  add_controller(keys);
}

// The 32px and 8px literals repeat side and cornerRadius and must change together with them.
void ReaderPanelDismissButton::setStyle(const ReaderSurfaceStyle& style) {
  // The glyph takes the button's colour.
  applyWidgetCss(*this, "button { min-width: 32px; min-height: 32px; padding: 0; border: none; box-shadow: none; "
                        "border-radius: 8px; background: " +
                            cssColor(backgroundColor(style.theme)) + "; color: " + cssColor(glyphColor(style.theme)) +
                            "; }");
}

} // namespace reader
