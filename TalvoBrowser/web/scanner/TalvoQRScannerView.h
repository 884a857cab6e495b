#pragma once
// The QR scanner panel: a title with Close, and a gallery button that lets
// the user choose a picture. The picture is read and searched off the main
// thread; the first code's text shows in the card with Open (or Copy, for text
// that is no web address) and goes to handleResult as it is once the user
// confirms. A picture without a readable code shows a short message for two
// seconds.
#include <gtkmm.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/panels/PanelLayer.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"
#include "runtime/ScopedConnection.h"

class TalvoQRScannerView : public Gtk::Box {
public:
  static constexpr std::chrono::milliseconds messageLifetime{2000};

  // opens: whether a result is an address to open (else it is copied); none: every result opens.
  TalvoQRScannerView(std::function<void()> dismiss, std::function<void(const std::string&)> handleResult,
                     std::function<bool(const std::string&)> opens = {});
  ~TalvoQRScannerView() override;

  // Opens the picture chooser (images only); cancelling it changes nothing.
  void choosePicture();
  // Reads and searches the picture off the main thread, then reports.
  void scanPicture(const std::filesystem::path& file);
  void showNotRecognized();
  // Shows what a code said, for the user to open or copy it.
  void showResult(std::string text);
  const std::optional<std::string>& result() const { return result_; }
  // Shows the message; it goes two seconds later unless another one replaced it.
  void showError(std::string message);

  const std::optional<std::string>& errorMessage() const { return message; }
  int scansRunning() const { return running; }
  void applyTexts();

private:
  void refreshMessage();
  void refreshResult();

  std::function<void()> dismiss;
  std::function<void(const std::string&)> handleResult;
  std::function<bool(const std::string&)> opens;
  std::optional<std::string> message;
  std::optional<std::string> result_;
  int running = 0;
  runtime::SourceGroup messageTimers;
  runtime::LifetimeToken lifetime;
  Glib::RefPtr<Gtk::FileChooserNative> chooser;

  Gtk::Box card{Gtk::Orientation::VERTICAL, 24};
  Gtk::Box header{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Label title;
  Gtk::Button close;
  Gtk::Button gallery;
  Gtk::Box galleryContent{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Image galleryIcon;
  Gtk::Label galleryLabel;
  Gtk::Label messageLabel;
  Gtk::Label resultLabel;
  Gtk::Button confirm;
  Gtk::Box topSpace;
  Gtk::Box bottomSpace;
  PanelLayer layer;
  runtime::ScopedConnection languageConnection;
};
