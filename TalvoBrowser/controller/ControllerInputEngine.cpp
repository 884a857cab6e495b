/*
 * Keeps a list of held keys per source and turns each change into the smallest set of key
 * transitions. Press, pad and joystick calls validate their input and reduce it to a key list for
 * setSource, which stores it and calls reconcile. Reconcile compares the keys wanted by the
 * sources with those already down, updates the pressed state, and hands one numbered batch to the
 * handler. Sources can be set only while a session exists, and changing the session releases held
 * keys first. The handler runs inside these calls and may call back in, so callers look up their
 * source again afterwards.
 */
#include "controller/ControllerInputEngine.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "controller/ControllerCoding.h"

namespace {

// Indexed by the enumerator's value in both directions, so the order must match
// ControllerReleaseReason exactly; a reordering there would silently change the strings.
constexpr std::string_view releaseReasonNames[] = {
    "touchCancelled", "hidden",        "editing",          "profileChanged",    "navigation", "tabChanged",
    "inactive",       "frameDestroyed", "contentTerminated", "rotation",        "bridgeFailure", "sessionChanged",
};

// The maps use a transparent comparator, so the lookup needs no temporary string. An absent key is
// left as a no-op.
template <typename Map>
void eraseKey(Map& map, std::string_view key) {
  if (const auto it = map.find(key); it != map.end()) map.erase(it);
}

} // namespace

std::string_view toRaw(ControllerKeyTransition::Kind kind) {
  return kind == ControllerKeyTransition::Kind::down ? "down" : "up";
}

std::optional<ControllerKeyTransition::Kind> transitionKindFromRaw(std::string_view raw) {
  if (raw == "down") return ControllerKeyTransition::Kind::down;
  if (raw == "up") return ControllerKeyTransition::Kind::up;
  return std::nullopt;
}

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const ControllerKeyTransition& transition) {
  auto object = encoder.object();
  object.encode("sessionID", transition.sessionID);
  object.encode("sequence", transition.sequence);
  object.encode("kind", std::string(toRaw(transition.kind)));
  object.encode("code", transition.code);
  object.encode("key", transition.key);
  object.encode("location", transition.location);
  object.encode("modifiers", transition.modifiers);
  return object.take();
}

ControllerKeyTransition jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<ControllerKeyTransition>) {
  ControllerKeyTransition transition;
  transition.sessionID = decoder.decode<foundation::UUID>("sessionID");
  transition.sequence = decoder.decode<std::uint64_t>("sequence");
  // Matching is exact and case-sensitive; any text other than "down" or "up" fails the whole
  // decode.
  transition.kind = controllercoding::decodeRaw(decoder.at("kind"), &transitionKindFromRaw);
  transition.code = decoder.decode<std::string>("code");
  transition.key = decoder.decode<std::string>("key");
  transition.location = decoder.decode<std::int64_t>("location");
  transition.modifiers = decoder.decode<ControllerModifiers>("modifiers");
  return transition;
}

std::string_view toRaw(ControllerReleaseReason reason) { return releaseReasonNames[static_cast<std::size_t>(reason)]; }

std::optional<ControllerReleaseReason> releaseReasonFromRaw(std::string_view raw) {
  for (std::size_t i = 0; i < std::size(releaseReasonNames); ++i)
    if (releaseReasonNames[i] == raw) return static_cast<ControllerReleaseReason>(i);
  return std::nullopt;
}

std::string_view toRaw(ControllerInputError::Kind kind) {
  switch (kind) {
  case ControllerInputError::Kind::conflictingKey: return "conflictingKey";
  case ControllerInputError::Kind::noActiveSession: return "noActiveSession";
  case ControllerInputError::Kind::invalidSourceIdentifier: return "invalidSourceIdentifier";
  case ControllerInputError::Kind::invalidBinding: return "invalidBinding";
  case ControllerInputError::Kind::sourceCapacity: return "sourceCapacity";
  case ControllerInputError::Kind::invalidAxes: return "invalidAxes";
  case ControllerInputError::Kind::invalidJoystickParameters: return "invalidJoystickParameters";
  }
  // Reached only by a value outside the enumeration.
  return "invalidBinding";
}

ControllerInputEngine::ControllerInputEngine(TransitionHandler onTransitions)
    : onTransitions_(std::move(onTransitions)), ownerThread_(std::this_thread::get_id()) {}

// The owner is the thread that constructed the engine. The check is an assert, so it vanishes when
// NDEBUG is defined.
void ControllerInputEngine::assertOwnerThread() const { assert(std::this_thread::get_id() == ownerThread_); }

bool ControllerInputEngine::isPressed(std::string_view code) const { return pressed_.find(code) != pressed_.end(); }

ControllerAxes ControllerInputEngine::axes(std::string_view sourceID) const {
  const auto it = axes_.find(sourceID);
  return it == axes_.end() ? ControllerAxes{} : it->second;
}

std::optional<int> ControllerInputEngine::joystickSector(std::string_view sourceID) const {
  const auto it = joystickSectors_.find(sourceID);
  if (it == joystickSectors_.end()) return std::nullopt;
  return it->second;
}

std::vector<ControllerKey> ControllerInputEngine::keys(std::string_view sourceID) const {
  const auto it = sources_.find(sourceID);
  return it == sources_.end() ? std::vector<ControllerKey>{} : it->second;
}

void ControllerInputEngine::beginSession(const std::optional<foundation::UUID>& sessionID) {
  assertOwnerThread();
  // Repeating the current ID changes nothing: held keys stay down and numbering continues.
  if (sessionID == sessionID_) return;
  // Must run before the ID changes, because reconcile stamps the releases with the current session
  // and its sequence. Resetting the counter afterwards makes the new session's first transition
  // number 1.
  releaseAll(ControllerReleaseReason::sessionChanged);
  sessionID_ = sessionID;
  sequence_ = 0;
}

void ControllerInputEngine::releaseAll(ControllerReleaseReason reason) {
  assertOwnerThread();
  sources_.clear();
  sourceOrder_.clear();
  joystickSectors_.clear();
  axes_.clear();
  // Set before reconcile so that the handler can already read the reason when the releases reach
  // it.
  lastReleaseReason_ = reason;
  reconcile();
}

// Replaces the source's whole key list rather than adding to it. Every check comes before the
// first change, so an error leaves sources and pressed keys as they were.
ControllerInputEngine::Result ControllerInputEngine::setSource(std::string_view sourceID,
                                                               std::vector<ControllerKey> keys) {
  assertOwnerThread();
  using Kind = ControllerInputError::Kind;
  if (!sessionID_) return std::unexpected(ControllerInputError::of(Kind::noActiveSession));
  if (sourceID.empty() || sourceID.size() > maximumSourceIDBytes)
    return std::unexpected(ControllerInputError::of(Kind::invalidSourceIdentifier));
  // Tested before capacity and conflicts, since dropping a source can cause neither. An unknown
  // source also succeeds here.
  if (keys.empty()) {
    removeSource(sourceID);
    reconcile();
    return {};
  }
  const auto existing = sources_.find(sourceID);
  // Only a new source counts against the limit; with 32 present, an existing one can still change
  // its keys.
  if (existing == sources_.end() && sources_.size() >= maximumSources)
    return std::unexpected(ControllerInputError::of(Kind::sourceCapacity));
  // Sources may share a code only if they agree on its key and location, because a shared code is
  // pressed once and can carry just one of each. The source's own old list is skipped, as it is
  // about to be replaced.
  for (const auto& key : keys) {
    for (const auto& [otherID, otherKeys] : sources_) {
      if (otherID == sourceID) continue;
      for (const auto& other : otherKeys) {
        if (other.code != key.code) continue;
        if (other.key != key.key || other.location != key.location)
          return std::unexpected(ControllerInputError::conflictingKey(key.code));
        // The first entry for a code is enough, since reconcile also uses only the first.
        break;
      }
    }
  }
  if (existing == sources_.end()) {
    // Order is by first arrival. Replacing the keys of an existing source keeps its place, and
    // with it its precedence in reconcile.
    sourceOrder_.emplace_back(sourceID);
    sources_.emplace(std::string(sourceID), std::move(keys));
  } else {
    existing->second = std::move(keys);
  }
  reconcile();
  return {};
}

ControllerInputEngine::Result ControllerInputEngine::press(std::string_view sourceID,
                                                           const ControllerBinding& binding) {
  assertOwnerThread();
  if (!binding.isValid()) return std::unexpected(ControllerInputError::of(ControllerInputError::Kind::invalidBinding));
  if (auto result = setSource(sourceID, binding.orderedKeys()); !result) return result;
  // setSource leaves stick state alone when the list is not empty. A source that was a stick
  // before would otherwise pass its old sector to the next setJoystick call as held.
  eraseKey(joystickSectors_, sourceID);
  eraseKey(axes_, sourceID);
  return {};
}

void ControllerInputEngine::release(std::string_view sourceID) {
  assertOwnerThread();
  removeSource(sourceID);
  reconcile();
}

// Changes the bookkeeping only; the caller must run reconcile afterwards, or the dropped keys stay
// down.
void ControllerInputEngine::removeSource(std::string_view sourceID) {
  if (const auto it = sources_.find(sourceID); it != sources_.end()) sources_.erase(it);
  std::erase_if(sourceOrder_, [&](const std::string& id) { return id == sourceID; });
  // Sectors and axes belong to current sources only.
  eraseKey(joystickSectors_, sourceID);
  eraseKey(axes_, sourceID);
}

ControllerInputEngine::Result ControllerInputEngine::setDirectionPad(std::string_view sourceID, double x, double y,
                                                                     const ControllerJoystickBindings& bindings) {
  assertOwnerThread();
  using Kind = ControllerInputError::Kind;
  if (!std::isfinite(x) || !std::isfinite(y)) return std::unexpected(ControllerInputError::of(Kind::invalidAxes));
  if (!bindings.isValid()) return std::unexpected(ControllerInputError::of(Kind::invalidBinding));
  const ControllerAxes snapped = ControllerDirectionPad::snap(x, y, ControllerDirectionPad::deadzone);
  // A centred pad gives an empty list, which makes setSource drop the source. A snapped (1, 1)
  // gives the down keys followed by the right keys.
  auto keys = controllerDirectionKeys(bindings, ControllerDirectionPad::directions(snapped));
  if (auto result = setSource(sourceID, std::move(keys)); !result) return result;
  eraseKey(joystickSectors_, sourceID);
  // The transition handler may have released the source meanwhile.
  if (snapped == ControllerAxes{} || sources_.find(sourceID) == sources_.end()) eraseKey(axes_, sourceID);
  else axes_.insert_or_assign(std::string(sourceID), snapped);
  return {};
}

ControllerInputEngine::Result ControllerInputEngine::setJoystick(std::string_view sourceID, double x, double y,
                                                                 const ControllerJoystickBindings& bindings,
                                                                 const ControllerJoystickParameters& parameters) {
  assertOwnerThread();
  using Kind = ControllerInputError::Kind;
  if (!std::isfinite(x) || !std::isfinite(y)) return std::unexpected(ControllerInputError::of(Kind::invalidAxes));
  if (!bindings.isValid()) return std::unexpected(ControllerInputError::of(Kind::invalidBinding));
  if (!parameters.isValid()) return std::unexpected(ControllerInputError::of(Kind::invalidJoystickParameters));
  // The sector stored by the last successful call supplies the hysteresis, so it must be read
  // before setSource, which erases it when the list is empty.
  const auto choice = ControllerJoystick::choose(x, y, joystickSector(sourceID), parameters);
  std::vector<ControllerKey> keys;
  // Without a sector the list stays empty and setSource drops the source.
  if (choice.sector) keys = controllerDirectionKeys(bindings, ControllerJoystick::directions(*choice.sector));
  if (auto result = setSource(sourceID, std::move(keys)); !result) return result;
  if (sources_.find(sourceID) != sources_.end()) {
    axes_.insert_or_assign(std::string(sourceID), choice.clampedAxes);
    joystickSectors_.insert_or_assign(std::string(sourceID), *choice.sector);
  } else {
    // Reached when the stick is back in its deadzone or the handler released the source during
    // setSource; axes then reports (0, 0).
    eraseKey(axes_, sourceID);
    eraseKey(joystickSectors_, sourceID);
  }
  return {};
}

// Modifiers are counted rather than flagged because two keys can carry the same one. With both
// Shift keys down the count is 2, and lifting one leaves 1, so Shift still applies.
void ControllerInputEngine::markPressed(const ControllerKey& key) {
  const auto bits = key.modifier().rawValue;
  for (int bit = 0; bit < 4; ++bit)
    if (bits & (1 << bit)) ++modifierCounts_[bit];
  pressed_.emplace(key.code, key);
  pressOrder_.push_back(key.code);
}

// Leaves pressOrder_ untouched; reconcile removes the released codes from it in a single pass.
void ControllerInputEngine::markReleased(const ControllerKey& key) {
  const auto bits = key.modifier().rawValue;
  for (int bit = 0; bit < 4; ++bit)
    if (bits & (1 << bit)) --modifierCounts_[bit];
  pressed_.erase(key.code);
}

// Needs a session, and must follow markPressed or markReleased so that the modifiers show the
// state after the change. A lone Shift therefore goes down with its own bit set and goes up with
// none.
void ControllerInputEngine::appendTransition(std::vector<ControllerKeyTransition>& batch,
                                             ControllerKeyTransition::Kind kind, const ControllerKey& key) {
  ControllerModifiers modifiers;
  for (int bit = 0; bit < 4; ++bit)
    if (modifierCounts_[bit] > 0) modifiers.rawValue = static_cast<std::uint8_t>(modifiers.rawValue | (1 << bit));
  batch.push_back({*sessionID_, ++sequence_, kind, key.code, key.key, key.location, modifiers});
}

void ControllerInputEngine::reconcile() {
  // With no session there is no ID to stamp, so the pressed state is dropped without transitions.
  if (!sessionID_) {
    pressed_.clear();
    pressOrder_.clear();
    modifierCounts_ = {};
    return;
  }

  // The first holder of each code, in source order, decides its key.
  desiredByCode_.clear();
  desiredOrder_.clear();
  for (const auto& sourceID : sourceOrder_) {
    const auto it = sources_.find(sourceID);
    if (it == sources_.end()) continue;
    for (const auto& key : it->second) {
      // A later source with the same code fails the emplace and is ignored. The views and pointers
      // lead into sources_, which must not change until the presses below are done.
      if (desiredByCode_.emplace(key.code, &key).second) desiredOrder_.push_back(&key);
    }
  }

  std::vector<ControllerKeyTransition> batch;

  // Releases: most recently pressed first, main keys before modifiers so a
  // key released together with Shift still goes up shifted.
  std::vector<ControllerKey> releases;
  // Keys are copied because markReleased erases the pressed_ entry while its key is still needed
  // for the transition. That entry holds the key as it went down, so the release matches the
  // press.
  for (auto it = pressOrder_.rbegin(); it != pressOrder_.rend(); ++it)
    if (!desiredByCode_.contains(*it)) releases.push_back(pressed_.at(*it));
  // If A went down before Shift, the reversed order is Shift, A; partitioning makes it A, Shift. A
  // goes up with Shift still counted, then Shift goes up.
  std::stable_partition(releases.begin(), releases.end(), [](const ControllerKey& key) { return !key.isModifier(); });
  for (const auto& key : releases) {
    markReleased(key);
    appendTransition(batch, ControllerKeyTransition::Kind::up, key);
  }
  if (!releases.empty())
    std::erase_if(pressOrder_, [&](const std::string& code) { return !desiredByCode_.contains(code); });

  // Presses: modifiers first so the main key goes down already shifted.
  std::vector<const ControllerKey*> presses;
  // A code already down is not pressed again. Two sources holding W cause one press, and the
  // release comes only when the last of them lets go.
  for (const ControllerKey* key : desiredOrder_)
    if (pressed_.find(key->code) == pressed_.end()) presses.push_back(key);
  std::stable_partition(presses.begin(), presses.end(), [](const ControllerKey* key) { return key->isModifier(); });
  for (const ControllerKey* key : presses) {
    markPressed(*key);
    appendTransition(batch, ControllerKeyTransition::Kind::down, *key);
  }

  // Comes last, once the pressed state is complete, because the handler may change sources and so
  // re-enter reconcile. The batch is local, so a nested run that refills the scratch members
  // cannot disturb it.
  if (!batch.empty() && onTransitions_) onTransitions_(batch);
}
