#pragma once
// What a screenshot shows over the window once a choice was made: the
// progress layer while a capture runs, the preview of a captured PNG, and the
// error alert (its text already in the app language, shown as it is).
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>

#include "export/ScreenshotArtifact.h"
#include "export/TalvoScreenshotPreviewView.h"
#include "runtime/ScopedConnection.h"

struct TalvoScreenshotPresentationValues {
  bool isCapturing = false;
  std::optional<ScreenshotArtifact> artifact;
  std::optional<std::string> errorMessage;
};

struct TalvoScreenshotPresentationActions {
  std::function<void()> closeArtifact;
  std::function<void()> closeError;
  TalvoScreenshotPreviewActions preview; // its dismiss is closeArtifact
};

class TalvoScreenshotPresentationView : public Gtk::Box {
public:
  TalvoScreenshotPresentationView(TalvoScreenshotPresentationValues values, TalvoScreenshotPresentationActions actions);
  ~TalvoScreenshotPresentationView() override;

  void update(TalvoScreenshotPresentationValues values);
  TalvoScreenshotPreviewView* preview() { return preview_.get(); }
  bool isShowingProgress() const { return progressLayer.get_visible(); }
  bool isShowingError() const { return errorLayer.get_visible(); }

private:
  void applyTexts();

  TalvoScreenshotPresentationValues values;
  TalvoScreenshotPresentationActions actions;
  Gtk::Overlay layer;
  Gtk::Box base;
  std::unique_ptr<TalvoScreenshotPreviewView> preview_;
  Gtk::Box progressLayer{Gtk::Orientation::VERTICAL};
  Gtk::Box progressCard{Gtk::Orientation::VERTICAL, 12};
  Gtk::Spinner progressSpinner;
  Gtk::Label progressLabel;
  Gtk::Box errorLayer{Gtk::Orientation::VERTICAL};
  Gtk::Box errorCard{Gtk::Orientation::VERTICAL, 12};
  Gtk::Label errorTitle;
  Gtk::Label errorMessage;
  Gtk::Button errorDone;
  runtime::ScopedConnection languageConnection;
};
