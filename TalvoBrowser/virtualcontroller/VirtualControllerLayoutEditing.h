#pragma once
// Layout editing as a transaction on the active profile (begin, change,
// save or cancel), the control area's size per orientation, the places a new
// button takes and the default layouts a reset restores. Owned by the session model.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controller/ControllerProfile.h"
#include "virtualcontroller/VirtualControllerButtonPlacement.h"
#include "virtualcontroller/VirtualControllerOverlayTypes.h"

class VirtualControllerSessionLink;
class VirtualControllerSessionModel;

class VirtualControllerLayoutEditing {
public:
  using Viewport = VirtualControllerButtonPlacement::Viewport;

  // Where a new action button goes in each orientation.
  struct NewButtonPlacements {
    ControllerPlacement portrait;
    ControllerPlacement landscape;
  };

  static constexpr double maximumViewportSide = 16384;
  static constexpr double emulatorButtonDiameter = 62;

  VirtualControllerLayoutEditing(VirtualControllerSessionModel& session, VirtualControllerSessionLink& link);
  VirtualControllerLayoutEditing(const VirtualControllerLayoutEditing&) = delete;
  VirtualControllerLayoutEditing& operator=(const VirtualControllerLayoutEditing&) = delete;

  // The profile as it was when editing began; none while playing.
  const std::optional<ControllerProfile>& editSnapshot() const { return editSnapshot_; }
  // The page changed while editing: the preferred profile is chosen again at the end.
  bool editingContextChanged() const { return editingContextChanged_; }
  bool saveFailed() const { return saveFailed_; }

  void begin();
  void applyChange(VirtualControllerOverlayOrientation orientation, const VirtualControllerOverlayLayout& layout);
  void save();
  void cancel();
  // Back to the profile as it was, without saving or publishing.
  void restoreSnapshot();
  void noteContextChanged() { editingContextChanged_ = true; }

  void storeViewport(VirtualControllerOverlayOrientation orientation, double width, double height);
  // The stored area of that orientation, else the other's turned, else a phone's.
  Viewport viewport(ControllerOrientation orientation) const;
  static void restoreDefaultLayouts(ControllerProfile& profile);
  static ControllerLayout defaultLayout(ControllerOrientation orientation, const ControllerProfile& profile,
                                        const std::vector<std::string>& buttonIDs);

  bool canPlaceBeside(std::string_view anchorID) const;
  // Puts the ids of existing buttons in the order a new button tries them as
  // neighbours (tests fix it); a uniform shuffle by default.
  void setAnchorShuffle(std::function<void(std::vector<std::string>&)> shuffle);
  // None in the browser scope (the neighbour's size is taken), 62 points for consoles.
  std::optional<double> newButtonDiameter() const;
  // Both orientations' places for a new button, or none when either has no room.
  std::optional<NewButtonPlacements> newButtonPlacements() const;

private:
  VirtualControllerSessionModel& session;
  VirtualControllerSessionLink& link;
  std::optional<ControllerProfile> editSnapshot_;
  bool editingContextChanged_ = false;
  bool saveFailed_ = false;
  std::optional<Viewport> portraitViewport;
  std::optional<Viewport> landscapeViewport;
  std::function<void(std::vector<std::string>&)> shuffleAnchors;
};
