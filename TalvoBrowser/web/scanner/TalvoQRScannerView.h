#pragma once
// The QR scanner panel: a title with Close, and a gallery button that lets
// the user choose a picture. The picture is read and searched off the main
// thread; the first code's text goes to handleResult as it is, and a picture
// without a readable code shows a short message for two seconds.
#include <gtkmm.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/panels/PanelLayer.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"

class TalvoQRScannerView : public Gtk::Box {
public:
  static constexpr std::chrono::milliseconds messageLifetime{2000};

  TalvoQRScannerView(std::function<void()> dismiss, std::function<void(const std::string&)> handleResult);
  ~TalvoQRScannerView() override;

  // Opens the picture chooser (images only); cancelling it changes nothing.
  void choosePicture();
  // Reads and searches the picture off the main thread, then reports.
  void scanPicture(const std::filesystem::path& file);
  void showNotRecognized();
  // Shows the message; it goes two seconds later unless another one replaced it.
  void showError(std::string message);

  const std::optional<std::string>& errorMessage() const { return message; }
  int scansRunning() const { return running; }
  void applyTexts();

private:
  void refreshMessage();

  std::function<void()> dismiss;
  std::function<void(const std::string&)> handleResult;
  std::optional<std::string> message;
  int running = 0;
  runtime::SourceGroup messageTimers;
  runtime::LifetimeToken lifetime;
  Glib::RefPtr<Gtk::FileChooserNative> chooser;
  sigc::connection languageConnection;

  Gtk::Box card{Gtk::Orientation::VERTICAL, 24};
  Gtk::Box header{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Label title;
  Gtk::Button close;
  Gtk::Button gallery;
  Gtk::Box galleryContent{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Image galleryIcon;
  Gtk::Label galleryLabel;
  Gtk::Label messageLabel;
  Gtk::Box topSpace;
  Gtk::Box bottomSpace;
  PanelLayer layer;
};
