#pragma once
// The preview of a captured PNG over the whole window: its size in pixels,
// Share, Save As (PNG only; Ctrl+S) and Close (Escape). The three do nothing
// while the file is read, the save dialog is open or the share sheet is up.
#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>

#include "export/ScreenshotArtifact.h"
#include "export/ScreenshotPNGDocument.h"
#include "runtime/LifetimeToken.h"
#include "runtime/ScopedConnection.h"

struct TalvoScreenshotPreviewActions {
  std::function<void()> dismiss;
  // Shares a file (the window's share sheet); done runs when it has closed.
  std::function<void(const ScreenshotSharePayload&, std::function<void()> done)> share;
  // Saves to the Pictures folder; no control of the preview calls it.
  std::function<void(const std::filesystem::path&)> save;
};

// The outcome of Save As: saved, or failed with a text already in the app language.
struct ScreenshotSaveNotice {
  std::optional<std::string> failure;
  std::string id() const { return failure ? "failed-" + *failure : "saved"; }
};

// The captured image at its own width, or scaled down to fit the width it is
// given (never up), as tall as that makes it: the scroller around it scrolls.
class ScreenshotImageArea : public Gtk::Widget {
public:
  explicit ScreenshotImageArea(Glib::RefPtr<Gdk::Texture> image);

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
  Glib::RefPtr<Gdk::Texture> image;
};

class TalvoScreenshotPreviewView : public Gtk::Box {
public:
  static constexpr int minimumWidth = 520;
  static constexpr int minimumHeight = 360;
  static constexpr int imageInset = 16;

  TalvoScreenshotPreviewView(ScreenshotArtifact artifact, TalvoScreenshotPreviewActions actions);
  ~TalvoScreenshotPreviewView() override;

  const ScreenshotArtifact& artifact() const { return artifact_; }
  bool isBusy() const { return isSaving || isShowingFileExporter || sharePayload.has_value(); }
  const std::optional<ScreenshotSaveNotice>& saveNotice() const { return notice; }

  void shareArtifact();
  void saveAs();
  // The save dialog's answer, as the dialog gives it (tests call it directly).
  void finishExport(std::optional<std::filesystem::path> chosen);

  // "W × H" in pixels, without the process locale.
  static std::string pixelSizeText(int width, int height);
  // The width the image is shown at in an area of this width.
  static int shownImageWidth(int imageWidth, int areaWidth);

private:
  void refresh();
  void applyTexts();
  void showNotice(ScreenshotSaveNotice next);

  ScreenshotArtifact artifact_;
  TalvoScreenshotPreviewActions actions;
  std::optional<ScreenshotSharePayload> sharePayload;
  std::optional<ScreenshotSaveNotice> notice;
  bool isSaving = false;
  bool isShowingFileExporter = false;
  std::optional<ScreenshotPNGDocument> exportDocument;
  Glib::RefPtr<Gtk::FileChooserNative> exporter;

  Gtk::Overlay layer;
  Gtk::Box column{Gtk::Orientation::VERTICAL};
  Gtk::Box header{Gtk::Orientation::HORIZONTAL, 12};
  Gtk::Label sizeLabel;
  Gtk::Spinner spinner;
  Gtk::Button shareButton;
  Gtk::Button saveAsButton;
  Gtk::Button closeButton;
  Gtk::ScrolledWindow scroller;
  ScreenshotImageArea picture;
  Gtk::Box noticeLayer{Gtk::Orientation::VERTICAL};
  Gtk::Box noticeCard{Gtk::Orientation::VERTICAL, 12};
  Gtk::Label noticeTitle;
  Gtk::Label noticeMessage;
  Gtk::Button noticeDone;
  runtime::LifetimeToken lifetime;
  runtime::ScopedConnection languageConnection;
};
