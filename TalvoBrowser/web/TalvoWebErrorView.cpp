#include "web/TalvoWebErrorView.h"

#include "language/AppLanguage.h"
#include "language/LocalizationKey.h"

TalvoWebErrorView::TalvoWebErrorView(std::function<void()> retryAction) : retry(std::move(retryAction)) {
  set_name("web.errorPage");
  set_hexpand(true);
  set_vexpand(true);
  set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  add_css_class("view");

  column.set_halign(Gtk::Align::CENTER);
  column.set_valign(Gtk::Align::CENTER);
  column.set_margin_start(24);
  column.set_margin_end(24);
  column.set_margin_top(32);
  column.set_margin_bottom(24);

  title.add_css_class("title-3");
  title.set_justify(Gtk::Justification::CENTER);
  title.set_wrap(true);
  title.set_margin_bottom(12);

  for (Gtk::Label* label : {&message, &address}) {
    label->add_css_class("dim-label");
    label->set_justify(Gtk::Justification::CENTER);
    label->set_wrap(true);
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
  retryButton.add_css_class("suggested-action");
  retryButton.signal_clicked().connect([this] {
    if (!shown.isRetrying && retry) retry();
  });

  column.append(title);
  column.append(message);
  column.append(address);
  column.append(retryButton);
  set_child(column);
  update(shown);
  applyTexts();
}

std::string_view TalvoWebErrorView::messageKey(nembra::WebPageErrorKind kind) {
  using K = nembra::WebPageErrorKind;
  switch (kind) {
  case K::offline: return l10nKey("webError.offline");
  case K::siteNotFound: return l10nKey("webError.siteNotFound");
  case K::connectionRefused: return l10nKey("webError.connectionRefused");
  case K::timedOut: return l10nKey("webError.timedOut");
  case K::connectionReset: return l10nKey("webError.connectionReset");
  case K::unreachable: return l10nKey("webError.unreachable");
  case K::certificate: return l10nKey("webError.certificate");
  case K::tlsHandshake: return l10nKey("webError.tlsHandshake");
  case K::generic: break;
  }
  return l10nKey("webError.generic");
}

void TalvoWebErrorView::update(const Values& values) {
  shown = values;
  address.set_visible(shown.url.has_value());
  address.set_text(shown.url ? shown.url->string() : std::string());
  message.set_margin_bottom(shown.url ? 12 : 28);
  retryButton.set_sensitive(!shown.isRetrying);
  retryButton.set_opacity(shown.isRetrying ? 0.5 : 1.0);
  message.set_text(AppLanguage::localized(messageKey(shown.errorKind)));
}

void TalvoWebErrorView::applyTexts() {
  title.set_text(AppLanguage::localized("webError.title"));
  message.set_text(AppLanguage::localized(messageKey(shown.errorKind)));
  retryButton.set_label(AppLanguage::localized("webError.retry"));
  retryButton.set_tooltip_text(AppLanguage::localized("webError.retryHint"));
}
