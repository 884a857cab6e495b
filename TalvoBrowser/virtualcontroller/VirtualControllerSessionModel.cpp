// The model's state, visibility, profile choice, releases, the status line
// and what the overlay reports; the parts it owns do the rest.
#include "virtualcontroller/VirtualControllerSessionModel.h"

#include "controller/ControllerText.h"
#include "runtime/UserDefaults.h"
#include "virtualcontroller/VirtualControllerLocalization.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

// One row of the table that turns a textual release code into the reason given to the input
// engine. Several codes may share a reason: "blur" and "pagehide" both mean inactive.
struct ReleaseCode {
  std::string_view code;
  ControllerReleaseReason reason;
};

// The row count is part of the type. A row added without raising it does not compile, while a
// count set too high leaves a trailing row with an empty code.
constexpr std::array<ReleaseCode, 21> releaseCodes{{
    {"hidden", ControllerReleaseReason::hidden},
    {"editing", ControllerReleaseReason::editing},
    {"opacity-settings", ControllerReleaseReason::editing},
    {"controller-settings", ControllerReleaseReason::editing},
    {"mode-changed", ControllerReleaseReason::editing},
    {"navigation", ControllerReleaseReason::navigation},
    {"document-changed", ControllerReleaseReason::navigation},
    {"tab-changed", ControllerReleaseReason::tabChanged},
    {"inactive", ControllerReleaseReason::inactive},
    {"app-inactive", ControllerReleaseReason::inactive},
    {"hidden-page", ControllerReleaseReason::inactive},
    {"blur", ControllerReleaseReason::inactive},
    {"pagehide", ControllerReleaseReason::inactive},
    {"frame-gone", ControllerReleaseReason::frameDestroyed},
    {"target-gone", ControllerReleaseReason::frameDestroyed},
    {"target-changed", ControllerReleaseReason::frameDestroyed},
    {"content-terminated", ControllerReleaseReason::contentTerminated},
    {"rotation", ControllerReleaseReason::rotation},
    {"geometry-changed", ControllerReleaseReason::rotation},
    {"session-changed", ControllerReleaseReason::sessionChanged},
    {"profile-changed", ControllerReleaseReason::profileChanged},
}};

// The id the configuration carries while no session is bound; attach() and releaseAll() put it
// back.
constexpr std::string_view unboundSessionID = VirtualControllerSessionState::unboundSessionID;

// Overrides the configuration's own defaults so that nothing shows until show() and no expanded
// control is offered until setExpandedControlsEnabled().
VirtualControllerOverlayConfiguration initialConfiguration() {
  VirtualControllerOverlayConfiguration configuration;
  configuration.isVisible = false;
  configuration.isEnabled = false;
  configuration.allowsExpandedControls = false;
  configuration.allowsButtonOrientation = false;
  return configuration;
}

// A single button with another trigger rules out the whole profile. A profile without buttons
// passes, since all_of is true for an empty range. Only the automatic choice in preferredProfile()
// filters this way; the list of available profiles does not.
bool hasOnlyHoldButtons(const ControllerProfile& profile) {
  return std::all_of(profile.buttons.begin(), profile.buttons.end(),
                     [](const ControllerButtonProfile& button) { return button.trigger == ControllerTrigger::hold; });
}

// Merges several lambdas into one callable, so std::visit picks the handler by the type of the
// event. An event type that no lambda accepts fails to compile. It relies on C++20 deduction for
// aggregates, as there is no deduction guide.
template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};

} // namespace

// Compares codes exactly, case included, and takes the first matching row.
ControllerReleaseReason controllerReleaseReason(std::string_view code) {
  for (const auto& entry : releaseCodes)
    if (entry.code == code) return entry.reason;
  // An unknown code still has to release the keys, so it gets a general reason instead of an
  // error.
  return ControllerReleaseReason::touchCancelled;
}

std::string_view toRaw(VirtualControllerSettingsPage page) {
  return page == VirtualControllerSettingsPage::mappings ? "mappings" : "profiles";
}

std::string_view toRaw(VirtualControllerJoystickDirection direction) {
  switch (direction) {
  case VirtualControllerJoystickDirection::up: return "up";
  case VirtualControllerJoystickDirection::down: return "down";
  case VirtualControllerJoystickDirection::left: return "left";
  case VirtualControllerJoystickDirection::right: return "right";
  }
  // Reached only by a value outside the four enumerators; it gives every path a return value.
  return "up";
}

// Members are built in the order the class declares them, so the engine and the state exist before
// the parts that reach them through the link. The engine's callback captures this, which holds
// because the model can't be copied or moved. An empty dependency is replaced by random ids or by
// the main loop's turbo scheduler.
VirtualControllerSessionModel::VirtualControllerSessionModel(ControllerProfileStore& profileStore,
                                                             runtime::UserDefaults& selectionDefaults,
                                                             Dependencies dependencies)
    : profileStore_(profileStore), selectionDefaults(selectionDefaults),
      newID_(dependencies.newID ? std::move(dependencies.newID) : [] { return foundation::UUID::random(); }),
      engine_([this](const std::vector<ControllerKeyTransition>& batch) { handleTransitions(batch); }),
      webRoad_(*this, dependencies.turboScheduler ? std::move(dependencies.turboScheduler)
                                                  : VirtualControllerTurboScheduler::mainLoop()),
      nativeRoad_(*this, *this), layoutEditing_(*this, *this), opacityEditing_(*this, *this),
      profileEditing_(*this, *this) {
  state_.configuration = initialConfiguration();
  // A built-in profile stands in until applyProfile() replaces it. It is not copied into the
  // configuration, because the basic controls are in force at the start.
  state_.profile = ControllerProfile::builtInDefault(false, ControllerProfile::builtInLetters());
}

// The parts and the changed signal are destroyed before the engine. Without clearing the callback,
// a transition reported during teardown would reach destroyed members through handleTransitions().
VirtualControllerSessionModel::~VirtualControllerSessionModel() { engine_.setOnTransitions(nullptr); }

// ---- queries ---------------------------------------------------------------

bool VirtualControllerSessionModel::isNativeMode() const {
  // Both halves are needed: a scope other than browser without a receiver still takes the web
  // road.
  return state_.profileScope != ControllerProfileScope::browser && nativeRoad_.isAttached();
}

bool VirtualControllerSessionModel::canSendInput() const {
  const auto& configuration = state_.configuration;
  // Settings, the opacity sheet and layout editing each pause input although the controller stays
  // visible.
  if (!configuration.isVisible || !configuration.isEnabled || !state_.appIsActive || opacityEditing_.showsSheet() ||
      state_.settingsPage || isEditing())
    return false;
  // The native road needs no further check here; the web road must also be ready and the engine
  // must hold a session.
  if (isNativeMode()) return true;
  return webRoad_.isReady() && engine_.sessionID().has_value();
}

std::string VirtualControllerSessionModel::selectedProfileKey() const {
  std::string key(selectedProfileKeyBase);
  // The browser scope uses the bare base key without a suffix. Each other scope gets its own key,
  // so a choice made for one does not overwrite another's.
  if (state_.profileScope != ControllerProfileScope::browser) key += "." + std::string(toRaw(state_.profileScope));
  return key;
}

bool VirtualControllerSessionModel::sessionMayBegin() const {
  // The same pauses as in canSendInput(), plus the resetting guard. isEnabled is left out on
  // purpose: releaseAll() clears it, so requiring it here would keep a released controller from
  // ever starting again.
  return !state_.resetting && state_.configuration.isVisible && state_.appIsActive && !opacityEditing_.showsSheet() &&
         !state_.settingsPage && !isEditing();
}

// ---- visibility and activity ----------------------------------------------

void VirtualControllerSessionModel::setAppActive(bool active) {
  if (active == state_.appIsActive) return;
  state_.appIsActive = active;
  // The keys are released while the web road is still active; only then is it switched off below.
  if (!active) releaseAll(ControllerReleaseReason::inactive, "inactive");
  webRoad_.setActive(active && state_.configuration.isVisible);
  if (active) beginSessionIfPossible();
  refreshStatus();
  publish();
}

void VirtualControllerSessionModel::hide() {
  // Being hidden is not enough to return early. A session that is live or pending while the
  // controller is hidden still has to be taken down.
  if (!state_.configuration.isVisible && !engine_.sessionID() && !webRoad_.pendingSessionID()) return;
  // Cleared first, because setSettingsPage() below tries to begin a session when it closes a page;
  // with isVisible false, sessionMayBegin() answers no.
  state_.configuration.isVisible = false;
  webRoad_.stopAwaitingFrame();
  opacityEditing_.forgetSheet();
  opacityEditing_.setShowsSheet(false);
  setSettingsPage(std::nullopt);
  if (layoutEditing_.editSnapshot()) layoutEditing_.cancel();
  releaseAll(ControllerReleaseReason::hidden, "hidden");
  webRoad_.setActive(false);
  refreshStatus();
  publish();
}

void VirtualControllerSessionModel::show() {
  if (state_.configuration.isVisible) return;
  // An old error would otherwise keep the status line on "unavailable", as refreshStatus() tests
  // it before the connecting and waiting texts.
  state_.lastInputError.reset();
  state_.configuration.isVisible = true;
  webRoad_.expectInitialFrame();
  webRoad_.reactivate(state_.appIsActive);
  beginSessionIfPossible();
  refreshStatus();
  publish();
}

void VirtualControllerSessionModel::setLanguageTag(std::string_view tag) {
  state_.configuration.languageTag = VirtualControllerLocalization::normalizedLanguageTag(tag);
  // The status is stored as translated text, so a new language takes effect only when it is built
  // again.
  refreshStatus();
  publish();
}

// ---- the selected page -----------------------------------------------------

void VirtualControllerSessionModel::attach(nembra::WebControllerInputBridge* bridge, std::optional<std::string> pageID,
                                           bool isPrivate, const std::optional<foundation::URL>& url) {
  if (nativeRoad_.isAttached()) {
    // The reset must come before detach(): resetInput() lets the key-ups through only while a
    // receiver is attached, and the emulator would otherwise be left with keys held down.
    resetInput(ControllerReleaseReason::tabChanged);
    nativeRoad_.detach();
    state_.profileScope = ControllerProfileScope::browser;
    // Read after the scope changes, since storedSelection() builds its key from the current scope.
    normalSelectedProfileID = storedSelection();
  }
  // Shortened before the comparison below. The stored id was cut the same way, so an uncut id of
  // 200 characters would never equal it and each call would bind the page again.
  if (pageID) *pageID = std::string(controllertext::prefix(*pageID, maximumPageIDCharacters));

  // Same bridge, privacy and page means at most the address has changed. The binding is kept and
  // only the profile is reconsidered.
  if (bridge == webRoad_.bridge() && isPrivate == state_.isPrivate && pageID == state_.selectedPageID) {
    applyMatchingProfile(url);
    return;
  }

  // Flushed while the profile, page and privacy are still the ones the pending opacity was set
  // under.
  opacityEditing_.flush();
  // While this is set, releaseAll() returns at once and sessionMayBegin() is false, so nothing
  // starts or releases a session on a half-changed binding. That is why the input is reset
  // directly below.
  state_.resetting = true;
  webRoad_.beginRebinding();
  opacityEditing_.dropSheet();
  state_.settingsPage.reset();
  layoutEditing_.restoreSnapshot();
  resetInput(ControllerReleaseReason::tabChanged);
  webRoad_.rebind(bridge, state_.configuration.isVisible);
  state_.selectedPageID = std::move(pageID);
  state_.isPrivate = isPrivate;
  state_.legacyKeyCodeEnabled = false;
  opacityEditing_.forgetSheet();
  state_.lastInputError.reset();
  state_.configuration.opacity = opacityEditing_.modeOpacity();
  // Must be set, along with isPrivate, before applyPreferredProfile(), which chooses by both.
  state_.pageMatchContext = matchContext(url);
  if (state_.expandedControlsEnabled) {
    loadNormalProfilesIfNeeded();
    applyPreferredProfile();
  }
  state_.configuration.sessionID = unboundSessionID;
  state_.configuration.isEnabled = false;
  state_.resetting = false;
  refreshStatus();
  // Connecting comes last, after the resetting guard is lifted; a session requested earlier would
  // be refused by sessionMayBegin().
  webRoad_.connect(state_.appIsActive && state_.configuration.isVisible);
  publish();
}

// ---- basic and expanded controls -------------------------------------------

void VirtualControllerSessionModel::showBasicControls() {
  // A default-constructed configuration supplies the basic buttons. Only the fields a profile can
  // change are restored, so visibility, session and language stay as they are.
  const VirtualControllerOverlayConfiguration basic;
  auto& configuration = state_.configuration;
  configuration.buttons = basic.buttons;
  configuration.layouts = VirtualControllerOverlayConfiguration::defaultLayouts();
  configuration.opacity = opacityEditing_.modeOpacity();
  configuration.directionMode = ControllerDirectionMode::joystick;
  configuration.buttonOrientation = ControllerButtonOrientation::portrait;
}

void VirtualControllerSessionModel::setExpandedControlsEnabled(bool enabled) {
  if (enabled == state_.expandedControlsEnabled) return;
  opacityEditing_.flush();
  // Has to run before resetting is set, because releaseAll() does nothing while that flag is up.
  releaseAll(ControllerReleaseReason::profileChanged, "profile-changed");
  state_.resetting = true;
  opacityEditing_.forgetSheet();
  opacityEditing_.setShowsSheet(false);
  // Closing the page tries to begin a session, which the resetting flag turns down until the new
  // mode is fully in place.
  setSettingsPage(std::nullopt);
  layoutEditing_.restoreSnapshot();
  state_.expandedControlsEnabled = enabled;
  state_.legacyKeyCodeEnabled = false;
  auto& configuration = state_.configuration;
  configuration.allowsExpandedControls = enabled;
  configuration.allowsEditing = enabled;
  configuration.allowsMappings = enabled;
  configuration.allowsProfiles = enabled;
  // Button orientation is a choice for the browser scope only; an emulator scope does not get it
  // even with expanded controls.
  configuration.allowsButtonOrientation = enabled && state_.profileScope == ControllerProfileScope::browser;
  if (enabled) {
    loadNormalProfilesIfNeeded();
    applyPreferredProfile();
  } else {
    showBasicControls();
  }
  state_.resetting = false;
  beginSessionIfPossible();
  refreshStatus();
  publish();
}

void VirtualControllerSessionModel::syncConfigurationFromProfile() {
  // The basic controls do not come from a profile, so a profile applied meanwhile must not
  // overwrite them.
  if (!state_.expandedControlsEnabled) return;
  const auto layoutOf = [](const ControllerLayout& layout) {
    VirtualControllerOverlayLayout overlay;
    overlay.joystick = {layout.joystick.centerX, layout.joystick.centerY, layout.joystick.diameter};
    for (const auto& [id, placement] : layout.buttons)
      overlay.buttons[id] = {placement.centerX, placement.centerY, placement.diameter};
    return overlay;
  };
  const auto& profile = state_.profile;
  auto& configuration = state_.configuration;
  // Order matters: portrait first, then landscape.
  configuration.layouts = {layoutOf(profile.portrait), layoutOf(profile.landscape)};
  configuration.buttons.clear();
  for (const auto& button : profile.buttons)
    configuration.buttons.push_back({button.id, button.displayName, button.displayName});
  configuration.opacity = profile.opacity;
  configuration.directionMode = profile.directionMode;
  configuration.buttonOrientation = profile.buttonOrientation;
  configuration.allowsButtonOrientation =
      state_.profileScope == ControllerProfileScope::browser && state_.expandedControlsEnabled;
}

// ---- profile choice --------------------------------------------------------

std::optional<foundation::UUID> VirtualControllerSessionModel::storedSelection() const {
  // Gives nullopt when no valid id can be parsed. The key follows the current scope, so a caller
  // that switches scope must do so first.
  return foundation::UUID::parse(selectionDefaults.stringValue(selectedProfileKey()));
}

// loadNormalProfilesIfNeeded() reads the selection only once, so a later change of scope needs
// this to fetch the id stored for the new one.
void VirtualControllerSessionModel::reloadStoredSelection() { normalSelectedProfileID = storedSelection(); }

void VirtualControllerSessionModel::loadNormalProfilesIfNeeded() {
  // A private page does not trigger the load; it waits for the first normal page that needs
  // profiles.
  if (state_.isPrivate || normalProfilesLoaded) return;
  if (!profileStore_.loadNormalProfiles()) state_.profileError = "profile-load-failed";
  normalSelectedProfileID = storedSelection();
  // Set whether or not the load succeeded, so a failure is reported once through profileError and
  // not repeated on each page change.
  normalProfilesLoaded = true;
}

void VirtualControllerSessionModel::applyPreferredProfile() {
  applyProfile(preferredProfile());
  refreshAvailableProfiles();
}

ControllerProfile VirtualControllerSessionModel::preferredProfile() const {
  // The choice falls through four steps: the rule that fits the page most closely, the selected
  // profile, the first profile without a rule, then a built-in one.
  std::vector<ControllerProfile> candidates;
  for (auto& profile : profileStore_.profiles(state_.profileScope, state_.isPrivate))
    if (hasOnlyHoldButtons(profile)) candidates.push_back(std::move(profile));

  if (const auto& context = state_.pageMatchContext) {
    // A context without a path prefix stands for the root of its origin.
    const std::string address = context->origin + context->pathPrefix.value_or("/");
    if (const auto url = foundation::URL::parse(address)) {
      const auto origin = ControllerMatchRule::normalizedOrigin(*url);
      const std::string path = ControllerMatchRule::normalizedPathPrefix(url->path());
      const ControllerProfile* best = nullptr;
      std::size_t bestLength = 0;
      for (const auto& candidate : candidates) {
        const auto& rule = candidate.matchRule;
        if (!rule || !rule->isValid() || origin != rule->origin) continue;
        const auto& prefix = rule->pathPrefix;
        // The slash added to the prefix makes it match whole path segments: "/games" fits "/games"
        // and "/games/chess" but not "/gamesroom". "/" needs its own test, as adding a slash would
        // give "//".
        const bool pathFits = !prefix || *prefix == "/" || path == *prefix || path.starts_with(*prefix + "/");
        if (!pathFits) continue;
        // The longest prefix wins. For "/games/chess", a rule without a prefix scores 0, "/"
        // scores 1, "/games" 6 and "/games/chess" 12, so the last is taken.
        const std::size_t length = prefix ? controllertext::characterCount(*prefix) : 0;
        // Testing best as well lets a rule of length 0 win when nothing else fits. The strict
        // comparison keeps the earlier candidate on a tie.
        if (!best || length > bestLength) {
          best = &candidate;
          bestLength = length;
        }
      }
      if (best) return *best;
    }
  }
  const auto& selected = state_.isPrivate ? privateSelectedProfileID : normalSelectedProfileID;
  // A selected profile that carries a rule is passed over here, since it applies only to pages its
  // rule fits.
  if (selected) {
    for (const auto& candidate : candidates)
      if (candidate.id == *selected && !candidate.matchRule) return candidate;
  }
  for (const auto& candidate : candidates)
    if (!candidate.matchRule) return candidate;
  // Calling front() relies on defaultProfiles() holding at least one profile for every scope.
  return ControllerProfile::defaultProfiles(state_.profileScope).front();
}

void VirtualControllerSessionModel::applyProfile(ControllerProfile profile) {
  // Outside layout editing, an opacity still waiting to be saved for this profile replaces the one
  // passed in and stays marked for saving. Otherwise applying the profile again would undo the
  // user's latest adjustment. During layout editing the profile is taken exactly as given.
  if (!layoutEditing_.editSnapshot()) {
    if (const auto pending = opacityEditing_.pendingOpacity(profile.id)) {
      profile.opacity = *pending;
      opacityEditing_.setNeedsSaving(true);
    } else {
      opacityEditing_.setNeedsSaving(false);
    }
  } else {
    opacityEditing_.setNeedsSaving(false);
  }
  state_.profile = std::move(profile);
  syncConfigurationFromProfile();
}

void VirtualControllerSessionModel::refreshAvailableProfiles() {
  state_.availableProfiles = profileStore_.profiles(state_.profileScope, state_.isPrivate);
}

void VirtualControllerSessionModel::reportProfileError(const ControllerProfileStoreFailure& failure) {
  // Only records the code; the caller has to refresh the status line and publish.
  const auto error = failure.profileError();
  if (error == ControllerProfileError::invalidProfile)
    state_.profileError = "invalid-profile";
  else if (error == ControllerProfileError::profileCapacity)
    state_.profileError = "profile-capacity";
  else if (error == ControllerProfileError::snapshotTooLarge)
    state_.profileError = "profile-storage-limit";
  else
    state_.profileError = "profile-storage-failed";
}

void VirtualControllerSessionModel::rememberSelectedProfile(const foundation::UUID& id) {
  // A private choice is kept in memory alone and does not reach the stored defaults.
  if (state_.isPrivate) {
    privateSelectedProfileID = id;
    return;
  }
  normalSelectedProfileID = id;
  selectionDefaults.setString(selectedProfileKey(), id.uuidString());
}

std::optional<ControllerMatchRule>
VirtualControllerSessionModel::matchContext(const std::optional<foundation::URL>& url) const {
  // The page is described by the same type as a profile's rule, in the same normalized form, so
  // the two can be compared directly. No address, no usable origin or an invalid result all give
  // nullopt, and then no rule can match.
  if (!url) return std::nullopt;
  auto origin = ControllerMatchRule::normalizedOrigin(*url);
  if (!origin) return std::nullopt;
  ControllerMatchRule rule{std::move(*origin), ControllerMatchRule::normalizedPathPrefix(url->path())};
  if (!rule.isValid()) return std::nullopt;
  return rule;
}

void VirtualControllerSessionModel::applyMatchingProfile(const std::optional<foundation::URL>& url) {
  auto context = matchContext(url);
  // Moves that leave the normalized origin and path unchanged stop here, without touching the
  // session.
  if (context == state_.pageMatchContext) return;
  state_.pageMatchContext = std::move(context);
  // The flag belongs to the previous context, so it is always cleared. Its old value is kept
  // because switching it off calls for a new session even when the profile stays the same.
  const bool hadLegacyKeyCode = std::exchange(state_.legacyKeyCodeEnabled, false);
  if (!state_.expandedControlsEnabled) {
    publish();
    return;
  }
  // The profile must not be swapped under an open layout edit; the editing part is told about the
  // change instead.
  if (layoutEditing_.editSnapshot()) {
    layoutEditing_.noteContextChanged();
    publish();
    return;
  }
  auto preferred = preferredProfile();
  // With the same profile and no flag to undo, the running session and any held keys are left
  // alone.
  if (preferred.id == state_.profile.id) {
    if (!hadLegacyKeyCode) {
      publish();
      return;
    }
    releaseAll(ControllerReleaseReason::profileChanged, "profile-changed");
  } else {
    // Flushed before applyProfile() replaces the profile the pending opacity belongs to.
    opacityEditing_.flush();
    releaseAll(ControllerReleaseReason::profileChanged, "profile-changed");
    applyProfile(std::move(preferred));
  }
  beginSessionIfPossible();
  publish();
}

void VirtualControllerSessionModel::discardPrivateProfiles() {
  profileStore_.removePrivateProfiles();
  opacityEditing_.discardPrivate();
  privateSelectedProfileID.reset();
  // On a normal page only the private data is dropped; its profile and session carry on.
  if (!state_.isPrivate) return;
  releaseAll(ControllerReleaseReason::profileChanged, "profile-changed");
  state_.resetting = true;
  state_.legacyKeyCodeEnabled = false;
  opacityEditing_.forgetSheet();
  opacityEditing_.setShowsSheet(false);
  setSettingsPage(std::nullopt);
  layoutEditing_.restoreSnapshot();
  if (!state_.expandedControlsEnabled)
    state_.configuration.opacity = opacityEditing_.modeOpacity();
  else
    applyPreferredProfile();
  state_.resetting = false;
  beginSessionIfPossible();
  publish();
}

// ---- settings pages --------------------------------------------------------

void VirtualControllerSessionModel::setSettingsPage(std::optional<VirtualControllerSettingsPage> page) {
  if (page == state_.settingsPage) return;
  state_.settingsPage = page;
  // Opening a page, or moving from one to another, releases all keys; closing it tries to resume.
  if (page)
    releaseAll(ControllerReleaseReason::editing, "controller-settings");
  else
    beginSessionIfPossible();
  publish();
}

void VirtualControllerSessionModel::closeSettings() {
  // This returns early when no page is open, so the steps below are repeated here to make sure
  // they run after the mapping control is cleared.
  setSettingsPage(std::nullopt);
  state_.mappingControlID.reset();
  beginSessionIfPossible();
  refreshStatus();
  publish();
}

// ---- sessions and releases -------------------------------------------------

void VirtualControllerSessionModel::beginSessionIfPossible() {
  if (isNativeMode())
    nativeRoad_.beginSession();
  else
    webRoad_.beginSession();
}

void VirtualControllerSessionModel::beginEngineSessionQuietly(const std::optional<foundation::UUID>& id) {
  // The engine may report transitions while it changes sessions. With this set,
  // handleTransitions() updates the held codes but sends nothing down either road.
  suppressTransitions = true;
  engine_.beginSession(id);
  suppressTransitions = false;
}

void VirtualControllerSessionModel::handleTransitions(const std::vector<ControllerKeyTransition>& batch) {
  state_.heldCodes = engine_.pressedCodes();
  // Sorted so that the published list does not depend on the order in which the engine returns its
  // codes.
  std::sort(state_.heldCodes.begin(), state_.heldCodes.end());
  if (suppressTransitions || batch.empty()) {
    publish();
    return;
  }
  // The native road gets its batch without asking canSendInput(), so the key-ups of a release
  // arrive even while input is paused. On the web road, a batch that can't be sent resets the
  // engine; that reset is suppressed, so it does not come back here as another batch to send.
  if (nativeRoad_.isAttached())
    nativeRoad_.deliver(batch);
  else if (canSendInput() && webRoad_.bridge())
    webRoad_.send(batch);
  else
    resetInput(ControllerReleaseReason::bridgeFailure);
  publish();
}

void VirtualControllerSessionModel::releaseAll(ControllerReleaseReason reason, std::string_view code) {
  // Guards against re-entry, and makes this a no-op inside the longer resets that set the flag
  // themselves.
  if (state_.resetting) return;
  state_.resetting = true;
  resetInput(reason);
  webRoad_.dropPendingSession();
  // The controller stays disabled after this. A caller that wants input to resume must call
  // beginSessionIfPossible() afterwards.
  state_.configuration.isEnabled = false;
  state_.configuration.sessionID = unboundSessionID;
  webRoad_.releaseAll(code);
  state_.resetting = false;
  refreshStatus();
  publish();
}

void VirtualControllerSessionModel::resetInput(ControllerReleaseReason reason) {
  // Turbo stops first, so that no repeat can press a key again after the release.
  stopAllTurbo();
  // The native road hears the key-ups of a release; a page lets its keys go itself.
  suppressTransitions = !nativeRoad_.isAttached();
  engine_.releaseAll(reason);
  // Starting with no id drops the old session; the web road then has to begin a new one before
  // canSendInput() allows input.
  engine_.beginSession(std::nullopt);
  suppressTransitions = false;
  state_.heldCodes.clear();
}

void VirtualControllerSessionModel::reportInputError(const ControllerInputError& error) {
  using Kind = ControllerInputError::Kind;
  switch (error.kind) {
  case Kind::invalidSourceIdentifier: state_.lastInputError = "invalid-source"; break;
  case Kind::sourceCapacity: state_.lastInputError = "source-capacity"; break;
  case Kind::invalidAxes: state_.lastInputError = "invalid-axes"; break;
  default: state_.lastInputError = "input-state-error"; break;
  }
  // Comes after the error is stored, because releaseAll() refreshes the status line, which reads
  // it.
  releaseAll(ControllerReleaseReason::bridgeFailure, "input-state-error");
}

void VirtualControllerSessionModel::stopTurbo(std::string_view sourceID) {
  // The source may be repeating on either road, so both are told.
  webRoad_.stopTurbo(sourceID);
  nativeRoad_.stopTurbo(sourceID);
}

void VirtualControllerSessionModel::stopAllTurbo() {
  webRoad_.stopAllTurbo();
  nativeRoad_.stopAllTurbo();
}

// ---- status line -----------------------------------------------------------

void VirtualControllerSessionModel::refreshStatus() {
  using State = nembra::WebControllerInputStatus::State;
  // The first condition that holds decides the text, so the order is the priority. With the app
  // inactive and a settings page open, the paused text wins over the settings one. A hidden or
  // enabled controller shows none.
  auto& configuration = state_.configuration;
  const auto text = [&](std::string_view key) -> std::optional<std::string> {
    return VirtualControllerLocalization::string(key, configuration.languageTag);
  };
  const auto& bridgeStatus = webRoad_.status();
  std::optional<std::string> status;
  if (!configuration.isVisible)
    status.reset();
  else if (!state_.appIsActive)
    status = text("controller.controllerPaused");
  else if (isEditing())
    status = layoutEditing_.saveFailed() ? text("controller.layoutNotSavedRetrySaveOrCancel") : std::nullopt;
  else if (state_.settingsPage)
    status = text("controller.controllerSettingsInputPaused");
  else if (opacityEditing_.showsSheet())
    status = text("controller.inputPausedWhileAdjustingOpacity");
  else if (state_.profileError)
    status = text("controller.controllerSettingsNotSavedOpenSettingsToRetry");
  else if (state_.lastInputError || (bridgeStatus && bridgeStatus->state == State::failed))
    status = text("controller.webpageInputUnavailableReopenTheController");
  else if (configuration.isEnabled)
    status.reset();
  else if ((bridgeStatus && bridgeStatus->state == State::connecting) || webRoad_.pendingSessionID())
    status = text("controller.connectingWebpageInput");
  else
    status = text("controller.waitingForWebpageInput");
  // Only stored here; callers publish.
  configuration.status = std::move(status);
}

// ---- what the overlay reports ----------------------------------------------

void VirtualControllerSessionModel::handle(const VirtualControllerOverlayEvent& event) {
  using Event = VirtualControllerOverlayEvent;
  std::visit(
      Overloaded{
          [&](const Event::ButtonChanged& button) {
            if (button.isPressed) {
              pressButton(button);
              return;
            }
            // Letting go is not checked against canSendInput(), so a key pressed before a pause
            // can still come up. Turbo stops before the release so that it can't press the source
            // again.
            stopTurbo(button.sourceID);
            engine_.release(button.sourceID);
          },
          [&](const Event::JoystickChanged& stick) { moveStick(stick); },
          [&](const Event::ReleaseAll& release) {
            // Lets go of the keys but keeps the session, unlike the model's own releaseAll(),
            // which also disables the controller and unbinds it.
            stopAllTurbo();
            engine_.releaseAll(controllerReleaseReason(release.reason));
            // Read again here so that the list is right even if the engine had no transition to
            // report.
            state_.heldCodes = engine_.pressedCodes();
            std::sort(state_.heldCodes.begin(), state_.heldCodes.end());
            publish();
          },
          [&](const Event::MappingRequested& request) { profileEditing_.requestMapping(request.controlID); },
          [&](const Event::DirectionModeRequested& request) {
            if (state_.expandedControlsEnabled) profileEditing_.setDirectionMode(request.mode);
          },
          [&](const Event::ButtonOrientationRequested& request) {
            profileEditing_.setButtonOrientation(request.orientation);
          },
          [&](const Event::LayoutViewportChanged& viewport) {
            layoutEditing_.storeViewport(viewport.orientation, viewport.width, viewport.height);
          },
          [&](const Event::LayoutChanged& change) { layoutEditing_.applyChange(change.orientation, change.layout); },
          [&](const Event::HideRequested&) { hide(); },
          [&](const Event::EditRequested&) { layoutEditing_.begin(); },
          [&](const Event::OpacityRequested&) { opacityEditing_.setShowsSheet(true); },
          [&](const Event::ProfilesRequested&) { profileEditing_.showProfiles(); },
          [&](const Event::SaveLayoutRequested&) { layoutEditing_.save(); },
          [&](const Event::CancelLayoutRequested&) { layoutEditing_.cancel(); },
          [&](const Event::RestoreDefaultLayoutRequested&) {
            if (state_.expandedControlsEnabled) profileEditing_.resetProfileLayout();
          },
      },
      event.value);
}

void VirtualControllerSessionModel::pressButton(const VirtualControllerOverlayEvent::ButtonChanged& event) {
  if (!canSendInput()) return;
  ControllerBinding binding;
  std::optional<double> turboRate;
  if (state_.expandedControlsEnabled) {
    const auto& buttons = state_.profile.buttons;
    const auto button = std::find_if(buttons.begin(), buttons.end(), [&](const ControllerButtonProfile& candidate) {
      return candidate.id == event.controlID;
    });
    // A control the current profile does not have is ignored, not reported as an error.
    if (button == buttons.end()) return;
    binding = button->binding;
    if (button->turboEnabled) turboRate = button->turboRate;
  } else {
    if (event.controlID != basicButtonID) return;
    binding = ControllerBinding{{ControllerKey::letter('j')}};
  }
  // On the native road a turbo press is handed over whole, without the direct engine press used
  // below.
  if (isNativeMode() && turboRate) {
    if (auto pressed = nativeRoad_.pressTurbo(event.controlID, event.sourceID, binding, *turboRate); !pressed)
      reportInputError(pressed.error());
    return;
  }
  // Pressed before turbo starts, so a press the engine refuses leaves no repeat running.
  if (auto pressed = engine_.press(event.sourceID, binding); !pressed) {
    reportInputError(pressed.error());
    return;
  }
  if (turboRate) webRoad_.startTurbo(event.sourceID, binding, *turboRate);
}

void VirtualControllerSessionModel::moveStick(const VirtualControllerOverlayEvent::JoystickChanged& event) {
  // Checked first because NaN compares unequal to zero and would pass the centre test below. A bad
  // value releases everything through reportInputError().
  if (!std::isfinite(event.x) || !std::isfinite(event.y)) {
    reportInputError(ControllerInputError::of(ControllerInputError::Kind::invalidAxes));
    return;
  }
  // A centred stick is released before canSendInput() is asked, so letting go works during a pause
  // too.
  if (event.x == 0 && event.y == 0) {
    engine_.release(event.sourceID);
    return;
  }
  if (!canSendInput()) return;
  ControllerInputEngine::Result result;
  const auto& profile = state_.profile;
  // Basic mode drops the sideways axis and keeps only upward movement, which is negative y: (0.7,
  // -0.5) becomes (0, -0.5), while (0.7, 0.5) becomes (0, 0).
  if (!state_.expandedControlsEnabled)
    result = engine_.setJoystick(event.sourceID, 0, std::min(event.y, 0.0), ControllerJoystickBindings::wasd(),
                                 basicJoystickParameters);
  else if (profile.directionMode == ControllerDirectionMode::dpad)
    result = engine_.setDirectionPad(event.sourceID, event.x, event.y, profile.joystickBindings);
  else
    result =
        engine_.setJoystick(event.sourceID, event.x, event.y, profile.joystickBindings, profile.joystickParameters);
  if (!result) reportInputError(result.error());
}
