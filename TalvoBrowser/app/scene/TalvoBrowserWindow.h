#pragma once
// One browser window: its persistent scene identifier, its scene view and its
// orientation lock.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/orientation/ScreenOrientationController.h"
#include "app/scene/TalvoBrowserSceneView.h"
#include "app/scene/WindowFirstFrameLog.h"
#include "app/style/FirstFrameWatch.h"
#include "app/style/RenderingWarmUp.h"
#include "reader/textreader/TextReaderFaces.h"

class TalvoBrowserWindow : public Gtk::ApplicationWindow {
public:
  explicit TalvoBrowserWindow(std::string sceneIdentifier);

  const std::string& sceneIdentifier() const { return scene; }
  TalvoBrowserSceneView& sceneView() { return content; }
  ScreenOrientationController& orientation() { return orientationController; }

  // Window title and texts in the current app language.
  void applyLanguage();
  // Runs a step once the window has drawn its first frame: work that frame does not need.
  void afterFirstFrame(std::function<void()> step);

private:
  bool isLoadingShownPage();
  void nameMenuBar();

  std::string scene;
  TalvoBrowserSceneView content;
  ScreenOrientationController orientationController;
  // The first opening of a sheet or long list finds the renderer and fonts ready.
  app::RenderingWarmUp warmUp{*this, reader::textReaderFaces(), [this] { return isLoadingShownPage(); }};
  app::WindowFirstFrameLog firstFrameLog{*this};
  std::vector<std::unique_ptr<app::FirstFrameWatch>> firstFrameSteps;
};
