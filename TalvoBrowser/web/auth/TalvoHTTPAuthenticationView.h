#pragma once
// The sheet that answers a server's sign-in challenge: which site asks (host
// and realm), a user-name field and a masked password field, Cancel and
// Confirm. It validates, stores and logs nothing and never closes itself: the
// owner removes it once the request is answered, and builds a new sheet for
// each new request so every request starts with empty fields.
#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>

#include "app/panels/PanelLayer.h"
#include "nembra/WebPageValues.h"
#include "palvik/Rgba.h"
#include "runtime/ScopedConnection.h"
#include "web/auth/ModalFocus.h"

// The card's container: min(max(W − 32, 0), 460) × max(H − 32, 0), centred.
PanelSize httpAuthenticationContainerSize(int areaWidth, int areaHeight);

// Lengths that follow the desktop's text size (scale 1 = standard).
struct HTTPAuthenticationMetrics {
  double titleSize = 24;   // title font size
  double fieldHeight = 56; // minimum height of each text field
  bool operator==(const HTTPAuthenticationMetrics&) const = default;

  static HTTPAuthenticationMetrics forTextScale(double scale);
};

class TalvoHTTPAuthenticationView : public ModalFocus, public Gtk::Box {
public:
  enum class Field { username, password };

  TalvoHTTPAuthenticationView(nembra::WebHTTPAuthenticationRequest request, std::function<void()> cancel,
                              std::function<void(const std::string& username, const std::string& password)> submit);
  ~TalvoHTTPAuthenticationView() override;

  const nembra::WebHTTPAuthenticationRequest& request() const { return shownRequest; }

  // submit(username, password) with both texts exactly as typed.
  void submitCredentials();
  // cancel().
  void declineRequest();

  // Which field holds the keyboard focus, if either does.
  std::optional<Field> focusedField() const;
  // The colour scheme follows the desktop; set it to override.
  void setColorScheme(palvik::ColorScheme scheme);
  palvik::ColorScheme colorScheme() const { return scheme; }
  const HTTPAuthenticationMetrics& metrics() const { return currentMetrics; }
  // True while the card is taller than its container and scrolls.
  bool isCardScrollable() const;

  // For the owner's layout and for tests.
  PanelLayer& layer() { return panelLayer; }

private:
  void applyTexts();
  void applyMetrics();
  void focusUsernameWhenShown();

  nembra::WebHTTPAuthenticationRequest shownRequest;
  std::function<void()> cancelAction;
  std::function<void(const std::string&, const std::string&)> submitAction;
  palvik::ColorScheme scheme;
  HTTPAuthenticationMetrics currentMetrics;
  bool focusedOnce = false;

  Gtk::ScrolledWindow container;
  Gtk::Box cardBox{Gtk::Orientation::VERTICAL, 18};
  Gtk::Label* title = nullptr; // managed by cardBox; a heading for assistive technologies
  Gtk::Box siteBlock{Gtk::Orientation::VERTICAL, 5};
  Gtk::Label websiteCaption;
  Gtk::Label host;
  Gtk::Label realmCaption;
  Gtk::Label realm;
  Gtk::Label retryNotice; // shown only when the previous answer was refused
  Gtk::Entry username;
  Gtk::Entry password;
  Gtk::Box buttonRow{Gtk::Orientation::HORIZONTAL, 36};
  Gtk::Button cancel;
  Gtk::Button confirm;
  PanelLayer panelLayer;

  runtime::ScopedConnection languageConnection;
  runtime::ScopedConnection schemeConnection;
  runtime::ScopedConnection textScaleConnection;
};
