/*
 * Builds a capsule with the application icon beside one message and stores the message's key
 * rather than its text, so that a new key and a language change both go through applyTexts, which
 * looks the words up again.
 */
#include "downloads/views/TalvoNoticeToasts.h"

#include "app/style/Accessibility.h"
#include "downloads/views/DownloadViewStyle.h"
#include "language/AppLanguage.h"
#include "resources/TalvoResources.h"

TalvoToastCapsule::TalvoToastCapsule(std::string messageKey, const char* accessibilityIdentifier)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 12), key(std::move(messageKey)) {
  downloadviews::installStyle(Gdk::Display::get_default());
  // The icon set below is loaded by resource path, so the resources have to be registered first.
  resources::ensureRegistered();
  add_css_class("talvo-download-toast");
  set_name(accessibilityIdentifier);
  set_halign(Gtk::Align::CENTER);

  icon.set_resource(resources::resourcePath("icons/talvo_app_icon.svg"));
  icon.set_size_request(34, 34);
  // Lets the picture shrink below the image's own size, so the 34 px request decides.
  icon.set_can_shrink(true);
  icon.set_overflow(Gtk::Overflow::HIDDEN);
  icon.set_valign(Gtk::Align::CENTER);
  icon.add_css_class("talvo-download-toast-icon");
  gtk_accessible_update_state(GTK_ACCESSIBLE(icon.gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  append(icon);

  label.add_css_class("talvo-download-toast-text");
  label.set_wrap(true);
  label.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  label.set_lines(2);
  label.set_ellipsize(Pango::EllipsizeMode::END);
  label.set_xalign(0);
  label.set_valign(Gtk::Align::CENTER);
  append(label);

  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  applyTexts();
}

TalvoToastCapsule::~TalvoToastCapsule() = default;

void TalvoToastCapsule::setMessageKey(std::string messageKey) {
  key = std::move(messageKey);
  applyTexts();
}

void TalvoToastCapsule::applyTexts() {
  label.set_text(AppLanguage::localized(key));
  // The capsule itself carries the message for assistive technology, as the icon is hidden from
  // it.
  setAccessibleLabel(*this, label.get_text());
}

TalvoConfirmationToast::TalvoConfirmationToast(std::string messageKey)
    : TalvoToastCapsule(std::move(messageKey), "browser.confirmationToast") {}

TalvoDownloadFailureToast::TalvoDownloadFailureToast()
    : TalvoToastCapsule("download.invalidLink", "download.failureToast") {}
