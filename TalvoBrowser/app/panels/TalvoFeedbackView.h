#pragma once
// The feedback form: the user writes a message that is handed to the
// desktop's mail application as one "mailto" URL. Nothing is sent over the
// network and nothing is stored. When no application takes the URL, a notice
// names the address for 3 seconds.
#include <gtkmm.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/compat/OpenURL.h"
#include "app/icons/TalvoIcon.h"
#include "app/panels/PanelLayer.h"
#include "palvik/Rgba.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"
#include "runtime/ScopedConnection.h"

// How long the notice naming the address stays up after each refusal.
inline constexpr std::chrono::milliseconds noEmailNoticeDuration{3000};

// User-default key of the feedback address, and its default.
inline constexpr std::string_view feedbackAddressKey = "talvo.feedback.address.v1";
inline constexpr std::string_view defaultFeedbackAddress = "feedback@talvobrowser.example";

// max(0, min(W − 36, 620)) × max(0, min(H − top − bottom − 36, 560)).
PanelSize feedbackPanelSize(int areaWidth, int areaHeight, int topInset = 0, int bottomInset = 0);

// "mailto:<address>?subject=<subject>&body=<body>", each item percent-encoded
// as a query component (UTF-8 bytes as %XX, a space as %20). nullopt when the
// address is empty or holds white space or control characters.
std::optional<std::string> feedbackMailtoURL(std::string_view address, std::string_view subject, std::string_view body);

class TalvoFeedbackView : public Gtk::Box {
public:
  TalvoFeedbackView(std::function<void()> dismiss, std::string feedbackAddress, palvik::ColorScheme colorScheme,
                    OpenURLAction openURL = openExternalURL);
  ~TalvoFeedbackView() override;

  // The configured address (user default, with its default).
  static std::string configuredAddress();

  void sendFeedback();
  void showNoEmailNotice();
  bool isShowingNoEmail() const { return noEmailShown; }

  std::string feedbackText() const;
  void setFeedbackText(const std::string& text);
  void setColorScheme(palvik::ColorScheme scheme);

  PanelLayer& layer() { return panelLayer; }

private:
  void applyTexts();
  void applyColors();
  void setNoticeShown(bool shown);

  std::function<void()> dismiss;
  std::string address;
  palvik::ColorScheme scheme;
  OpenURLAction openURL;
  bool noEmailShown = false;
  // The mail application answers through a desktop call that may outlive the view.
  runtime::LifetimeToken lifetime;
  runtime::SourceGroup noticeHides;

  Gtk::Overlay panelOverlay;
  Gtk::Box panel{Gtk::Orientation::VERTICAL};
  Gtk::Box header{Gtk::Orientation::HORIZONTAL, 16};
  Gtk::Label title;
  Gtk::Button close;
  TalvoIcon closeIcon{TalvoIconAsset::close, 16};
  Gtk::ScrolledWindow body;
  Gtk::Box bodyBox{Gtk::Orientation::VERTICAL};
  Gtk::Label prompt;
  Gtk::ScrolledWindow editorScroller;
  Gtk::TextView editor;
  Gtk::Label hint;
  Gtk::Button send;
  Gtk::Box sendRow{Gtk::Orientation::HORIZONTAL, 12};
  TalvoIcon sendIcon{TalvoIconAsset::email, 23};
  Gtk::Label sendLabel;
  Gtk::Revealer noticeRevealer;
  Gtk::Label notice;
  PanelLayer panelLayer;
  runtime::ScopedConnection languageConnection;
};
