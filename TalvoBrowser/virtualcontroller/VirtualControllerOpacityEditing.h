#pragma once
// The controller's opacity: per browsing mode for the basic controls, per
// profile for the expanded ones, with the changes not saved yet kept per
// profile, and the opacity sheet as a transaction (cancel restores what it
// found, finishing saves). Owned by the session model.
#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "foundation/UUID.h"

class VirtualControllerSessionLink;
class VirtualControllerSessionModel;

class VirtualControllerOpacityEditing {
public:
  static constexpr double defaultOpacity = 0.55;
  // At most this many profiles per mode remember an unsaved opacity.
  static constexpr std::size_t maximumPendingOpacities = 32;

  VirtualControllerOpacityEditing(VirtualControllerSessionModel& session, VirtualControllerSessionLink& link);
  VirtualControllerOpacityEditing(const VirtualControllerOpacityEditing&) = delete;
  VirtualControllerOpacityEditing& operator=(const VirtualControllerOpacityEditing&) = delete;

  bool showsSheet() const { return showsSheet_; }
  void setShowsSheet(bool shows);
  void setOpacity(double value);
  void cancelSheet();
  bool finishSheet();
  void sheetDismissed();
  bool hasUnsavedChange() const;

  // The basic controls' opacity in the current browsing mode.
  double modeOpacity() const;
  std::optional<double> pendingOpacity(const foundation::UUID& id) const;
  void removePendingOpacity(const foundation::UUID& id);
  // The active profile's opacity is (or is no longer) a change to save.
  void setNeedsSaving(bool needs) { needsSaving = needs; }
  // Back at a profile: it needs saving when it has an unsaved opacity.
  void followPendingOpacity(const foundation::UUID& id) { needsSaving = pendingOpacity(id).has_value(); }
  // Saves the active profile's unsaved opacity, if any.
  void flush();
  // The sheet's transaction ends without restoring anything.
  void forgetSheet();
  // Hidden with the rest of a reset, without the steps closing it takes.
  void dropSheet() { showsSheet_ = false; }
  void discardPrivate();

private:
  struct SheetSnapshot {
    foundation::UUID profileID;
    double opacity = defaultOpacity;
    bool needsSaving = false;
    std::optional<double> pendingOpacity;
    std::optional<std::string> profileError;
  };

  bool save();
  void setPendingOpacity(double value, const foundation::UUID& id);
  void takeSnapshot();
  double& storedModeOpacity();
  std::map<foundation::UUID, double>& pendingOpacities();
  const std::map<foundation::UUID, double>& pendingOpacities() const;

  VirtualControllerSessionModel& session;
  VirtualControllerSessionLink& link;
  bool showsSheet_ = false;
  bool needsSaving = false;
  std::optional<SheetSnapshot> sheetSnapshot;
  bool sheetResolved = false;
  std::map<foundation::UUID, double> pendingNormalOpacity;
  std::map<foundation::UUID, double> pendingPrivateOpacity;
  double normalOpacity = defaultOpacity;
  double privateOpacity = defaultOpacity;
};
