/*
 * Builds the error page as one scrollable column and fills it from a stored set of values. The
 * update method replaces those values and refreshes what depends on them, while applyTexts
 * rebuilds the translated texts from the values already held, so a language change needs no new
 * error. Taps on the page are sorted by position: those near the retry button or on the game's
 * surface are left to these widgets, and the rest go to the game.
 */
#include "web/TalvoWebErrorView.h"

#include "app/compat/CompatibleViews.h"
#include "app/style/Accessibility.h"
#include "browser-model/InternationalAddress.h"
#include "language/AppLanguage.h"
#include "language/LocalizationKey.h"
#include "palvik/Tooltip.h"
#include "resources/TalvoResources.h"

namespace {

constexpr int markSize = 96;
constexpr int markGap = 24;
constexpr int retryMinimumWidth = 160;
constexpr int gameGap = 48;

// The mark is the app's own icon drawn grey; retry is an outlined capsule.
void installErrorPageStyle() {
  auto display = Gdk::Display::get_default();
  // The display carries a marker once the styles are added, so further error pages do not add the
  // provider again. Without a display there is nothing to style.
  if (!display || g_object_get_data(G_OBJECT(display->gobj()), "talvo-error-page-style")) return;
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(
      ".talvo-error-mark { filter: grayscale(1); }\n"
      "button.talvo-error-retry { background: none; box-shadow: none; border: 2px solid currentColor; "
      "border-radius: 9999px; padding: 10px 32px; font-size: 16px; font-weight: 600; }\n"
      "button.talvo-error-retry:hover { background-color: alpha(currentColor, 0.06); }\n");
  Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The marker holds its own reference to the provider, which is dropped when the display's data
  // is cleared.
  g_object_set_data_full(G_OBJECT(display->gobj()), "talvo-error-page-style", g_object_ref(provider->gobj()),
                         g_object_unref);
}

// Edges count as inside, and the margin widens all four sides. With a margin of 8, a rectangle
// starting at x = 100 accepts x = 92 but not 91.
bool rectContains(const graphene_rect_t& rect, double x, double y, double margin) {
  return x >= rect.origin.x - margin && x <= rect.origin.x + rect.size.width + margin && y >= rect.origin.y - margin &&
         y <= rect.origin.y + rect.size.height + margin;
}

} // namespace

// The game view is given the game object, so the game must stay declared before it in the class.
// The private flag is inverted on its way there.
TalvoWebErrorView::TalvoWebErrorView(std::function<void()> retryAction, bool isPrivate, MonkeyRunRandom random)
    : retry(std::move(retryAction)), gameView_(game_, !isPrivate, std::move(random)) {
  installErrorPageStyle();
  set_name("web.errorPage");
  set_hexpand(true);
  set_vexpand(true);
  // With no horizontal scrolling, long texts have to wrap to the width; only the height may
  // overflow.
  set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  add_css_class("view");

  column.set_halign(Gtk::Align::CENTER);
  column.set_valign(Gtk::Align::START);
  column.set_margin_start(24);
  column.set_margin_end(24);
  column.set_margin_top(32);
  column.set_margin_bottom(24);

  // The bundled resources must be registered before the icon's path is looked up.
  resources::ensureRegistered();
  mark.set_name("web.errorPage.mark");
  mark.set_resource(resources::resourcePath("icons/talvo_app_icon.svg"));
  mark.set_can_shrink(true);
  mark.set_size_request(markSize, markSize);
  mark.set_halign(Gtk::Align::CENTER);
  mark.add_css_class("talvo-error-mark");
  mark.set_margin_bottom(markGap);

  title.set_name("web.errorPage.title");
  title.add_css_class("title-3");
  title.set_justify(Gtk::Justification::CENTER);
  title.set_wrap(true);
  title.set_margin_bottom(12);

  for (Gtk::Label* label : {&message, &address}) {
    label->add_css_class("dim-label");
    label->set_justify(Gtk::Justification::CENTER);
    label->set_wrap(true);
    // Allows a break inside a word, since a long address may have no spaces to break at.
    label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    label->set_max_width_chars(56);
  }
  message.set_name("web.errorPage.message");
  address.set_name("web.errorPage.address");
  address.add_css_class("monospace");
  address.add_css_class("caption");
  address.set_selectable(true);
  address.set_margin_bottom(28);

  retryButton.set_name("web.errorPage.retry");
  retryButton.set_halign(Gtk::Align::CENTER);
  retryButton.add_css_class("talvo-error-retry");
  retryButton.set_size_request(retryMinimumWidth, -1);
  retryButton.signal_clicked().connect([this] {
    // The state is tested here as well as through the button's sensitivity, and an empty callback
    // makes the click do nothing.
    if (!shown.isRetrying && retry) retry();
  });

  gameView_.set_margin_top(gameGap);

  column.append(mark);
  column.append(title);
  column.append(message);
  column.append(address);
  column.append(retryButton);
  column.append(gameView_);
  set_child(column);
  compatibleSimultaneousSpatialTapGesture(*this, [this](double x, double y) { handlePageTap(x, y); });
  // Brings the widgets in line with the default values before a caller supplies any: no address,
  // the generic error and an enabled retry button.
  update(shown);
  applyTexts();
}

std::string_view TalvoWebErrorView::messageKey(nembra::WebPageErrorKind kind) {
  using K = nembra::WebPageErrorKind;
  // Without a default case, compilers can warn when a new kind is not handled. The generic kind
  // leaves the switch and takes the final return.
  switch (kind) {
  case K::offline: return l10nKey("webError.offline");
  case K::siteNotFound: return l10nKey("webError.siteNotFound");
  case K::connectionRefused: return l10nKey("webError.connectionRefused");
  case K::timedOut: return l10nKey("webError.timedOut");
  case K::connectionReset: return l10nKey("webError.connectionReset");
  case K::unreachable: return l10nKey("webError.unreachable");
  case K::certificate: return l10nKey("webError.certificate");
  case K::tlsHandshake: return l10nKey("webError.tlsHandshake");
  case K::memoryLimit: return l10nKey("webError.memoryLimit");
  case K::unresponsive: return l10nKey("webError.unresponsive");
  case K::generic: break;
  }
  return l10nKey("webError.generic");
}

std::string_view TalvoWebErrorView::titleKey(nembra::WebPageErrorKind kind) {
  using K = nembra::WebPageErrorKind;
  // These pages did open: the browser stopped them.
  if (kind == K::memoryLimit || kind == K::unresponsive) return l10nKey("webError.stoppedTitle");
  return l10nKey("webError.title");
}

void TalvoWebErrorView::handlePageTap(double x, double y) {
  graphene_rect_t bounds;
  // Bounds are computed in this view's coordinates, the same ones the tap uses, so scrolling is
  // accounted for. If they cannot be computed, the test is skipped and the tap may still reach the
  // game.
  if (gtk_widget_compute_bounds(GTK_WIDGET(retryButton.gobj()), GTK_WIDGET(gobj()), &bounds) &&
      rectContains(bounds, x, y, retryTapMargin)) {
    return;
  }
  // The surface takes its own clicks.
  if (gtk_widget_compute_bounds(GTK_WIDGET(gameView_.surface().gobj()), GTK_WIDGET(gobj()), &bounds) &&
      rectContains(bounds, x, y, 0)) {
    return;
  }
  gameView_.handleTap();
}

void TalvoWebErrorView::resetGame() { gameView_.reset(); }

std::string TalvoWebErrorView::shownAddress() const {
  return shown.url ? ostrel::displayedAddress(shown.url->string()) : std::string();
}

void TalvoWebErrorView::update(const Values& values) {
  shown = values;
  address.set_visible(shown.url.has_value());
  // Page-supplied text: plain, never markup. Its host as the address field shows it.
  address.set_text(shownAddress());
  setAccessibleLabel(address, shown.url ? AppLanguage::localized("webError.failedAddress") + ": " + shownAddress()
                                        : std::string());
  // The gap above the button stays 28 either way: with an address, the message leaves 12 and the
  // address brings its own 28; without one, the hidden address takes no room and the message
  // supplies the 28.
  message.set_margin_bottom(shown.url ? 12 : 28);
  retryButton.set_sensitive(!shown.isRetrying);
  retryButton.set_opacity(shown.isRetrying ? 0.5 : 1.0);
  title.set_text(AppLanguage::localized(titleKey(shown.errorKind)));
  message.set_text(AppLanguage::localized(messageKey(shown.errorKind)));
}

// Covers the button, tooltip and accessible labels too, which update does not all touch. The
// address label is rebuilt because its prefix is translated.
void TalvoWebErrorView::applyTexts() {
  title.set_text(AppLanguage::localized(titleKey(shown.errorKind)));
  message.set_text(AppLanguage::localized(messageKey(shown.errorKind)));
  retryButton.set_label(AppLanguage::localized("webError.retry"));
  palvik::setTooltip(retryButton, AppLanguage::localized("webError.retryHint"));
  setAccessibleLabel(mark, AppLanguage::localized("app.name"));
  setAccessibleLabel(address, shown.url ? AppLanguage::localized("webError.failedAddress") + ": " + shownAddress()
                                        : std::string());
  gameView_.applyTexts();
}
