#pragma once
// What the session model's parts (its roads, layout, profile and opacity
// editing) may ask of the model beyond its public face: the shared state, the
// input engine and the steps every part's changes end with. The model
// implements it privately and hands it to each part it owns.
#include <optional>

#include "controller/ControllerInputEngine.h"
#include "controller/ControllerProfile.h"
#include "controller/ControllerProfileStore.h"
#include "foundation/UUID.h"
#include "virtualcontroller/VirtualControllerSessionState.h"

class VirtualControllerSessionLink {
public:
  virtual VirtualControllerSessionState& state() = 0;
  virtual ControllerInputEngine& engine() = 0;
  virtual ControllerProfileStore& profileStore() = 0;
  virtual foundation::UUID newID() = 0;

  // Emits the model's changed signal.
  virtual void publish() = 0;
  // Writes the status line for the current state.
  virtual void refreshStatus() = 0;
  virtual bool sessionMayBegin() const = 0;
  virtual bool canSendInput() const = 0;
  virtual void beginSessionIfPossible() = 0;
  virtual void releaseAll(ControllerReleaseReason reason, std::string_view code) = 0;
  // Lets every key go and ends the engine's session, without telling the page.
  virtual void resetInput(ControllerReleaseReason reason) = 0;
  virtual void reportInputError(const ControllerInputError& error) = 0;
  // Starts the engine's session without passing on the transitions it makes.
  virtual void beginEngineSessionQuietly(const std::optional<foundation::UUID>& id) = 0;

  // Profiles.
  virtual void applyProfile(ControllerProfile profile) = 0;
  virtual void applyPreferredProfile() = 0;
  virtual void refreshAvailableProfiles() = 0;
  virtual void reportProfileError(const ControllerProfileStoreFailure& failure) = 0;
  virtual void syncConfigurationFromProfile() = 0;
  virtual void rememberSelectedProfile(const foundation::UUID& id) = 0;
  virtual void loadNormalProfilesIfNeeded() = 0;
  // Takes the stored choice of the current scope as the normal mode's selection.
  virtual void reloadStoredSelection() = 0;

protected:
  ~VirtualControllerSessionLink() = default;
};
