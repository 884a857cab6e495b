#pragma once
// Merges the keys held by many independent controls (buttons, pads, sticks,
// turbo and programmatic presses; each a named source) into one ordered,
// numbered stream of key presses and releases. Main thread only.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <map>
#include <vector>

#include "controller/ControllerDirection.h"
#include "foundation/UUID.h"

struct ControllerKeyTransition {
  enum class Kind { down, up };

  foundation::UUID sessionID;
  std::uint64_t sequence = 0;
  Kind kind = Kind::down;
  std::string code;
  std::string key;
  std::int64_t location = 0;
  ControllerModifiers modifiers;

  bool operator==(const ControllerKeyTransition&) const = default;
};

std::string_view toRaw(ControllerKeyTransition::Kind kind);
std::optional<ControllerKeyTransition::Kind> transitionKindFromRaw(std::string_view raw);

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const ControllerKeyTransition& transition);
ControllerKeyTransition jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<ControllerKeyTransition>);

enum class ControllerReleaseReason {
  touchCancelled,
  hidden,
  editing,
  profileChanged,
  navigation,
  tabChanged,
  inactive,
  frameDestroyed,
  contentTerminated,
  rotation,
  bridgeFailure,
  sessionChanged,
};

std::string_view toRaw(ControllerReleaseReason reason);
std::optional<ControllerReleaseReason> releaseReasonFromRaw(std::string_view raw);

struct ControllerInputError {
  enum class Kind {
    conflictingKey,
    noActiveSession,
    invalidSourceIdentifier,
    invalidBinding,
    sourceCapacity,
    invalidAxes,
    invalidJoystickParameters,
  };

  Kind kind;
  std::string code; // the conflicting key's code; empty for every other kind

  static ControllerInputError conflictingKey(std::string code) { return {Kind::conflictingKey, std::move(code)}; }
  static ControllerInputError of(Kind kind) { return {kind, {}}; }

  bool operator==(const ControllerInputError&) const = default;
};

std::string_view toRaw(ControllerInputError::Kind kind);

class ControllerInputEngine final {
public:
  using TransitionHandler = std::function<void(const std::vector<ControllerKeyTransition>&)>;
  using Result = std::expected<void, ControllerInputError>;

  static constexpr std::size_t maximumSources = 32;
  static constexpr std::size_t maximumSourceIDBytes = 96;

  explicit ControllerInputEngine(TransitionHandler onTransitions);
  ControllerInputEngine(const ControllerInputEngine&) = delete;
  ControllerInputEngine& operator=(const ControllerInputEngine&) = delete;

  const std::optional<foundation::UUID>& sessionID() const { return sessionID_; }
  const std::optional<ControllerReleaseReason>& lastReleaseReason() const { return lastReleaseReason_; }
  std::uint64_t sequence() const { return sequence_; }
  // Codes currently down, in the order they went down.
  const std::vector<std::string>& pressedCodes() const { return pressOrder_; }
  bool isPressed(std::string_view code) const;
  // (0, 0) for a source that holds no direction.
  ControllerAxes axes(std::string_view sourceID) const;
  std::optional<int> joystickSector(std::string_view sourceID) const;
  std::size_t sourceCount() const { return sourceOrder_.size(); }
  // The keys a source holds (empty when it is not a current source).
  std::vector<ControllerKey> keys(std::string_view sourceID) const;

  void setOnTransitions(TransitionHandler handler) { onTransitions_ = std::move(handler); }

  // Starts, changes or (with none) ends the session; keys still down go up
  // under the old session first.
  void beginSession(const std::optional<foundation::UUID>& sessionID);
  void releaseAll(ControllerReleaseReason reason);

  Result press(std::string_view sourceID, const ControllerBinding& binding);
  void release(std::string_view sourceID);
  Result setDirectionPad(std::string_view sourceID, double x, double y, const ControllerJoystickBindings& bindings);
  Result setJoystick(std::string_view sourceID, double x, double y, const ControllerJoystickBindings& bindings,
                     const ControllerJoystickParameters& parameters);

  // The primitive under press and the direction operations; an empty list
  // drops the source. Keys are stored as given (no validity test).
  Result setSource(std::string_view sourceID, std::vector<ControllerKey> keys);

private:
  void reconcile();
  void appendTransition(std::vector<ControllerKeyTransition>& batch, ControllerKeyTransition::Kind kind,
                        const ControllerKey& key);
  void removeSource(std::string_view sourceID);
  void markPressed(const ControllerKey& key);
  void markReleased(const ControllerKey& key);
  void assertOwnerThread() const;

  std::optional<foundation::UUID> sessionID_;
  std::optional<ControllerReleaseReason> lastReleaseReason_;
  std::uint64_t sequence_ = 0;
  TransitionHandler onTransitions_;
  std::map<std::string, std::vector<ControllerKey>, std::less<>> sources_;
  std::vector<std::string> sourceOrder_;
  std::map<std::string, ControllerKey, std::less<>> pressed_;
  std::vector<std::string> pressOrder_;
  std::map<std::string, int, std::less<>> joystickSectors_;
  std::map<std::string, ControllerAxes, std::less<>> axes_;
  std::thread::id ownerThread_;

  // How many pressed keys carry each modifier bit (shift, control, alt, meta).
  std::array<int, 4> modifierCounts_{};
  // Scratch space of reconcile, kept to reuse its memory.
  std::unordered_map<std::string_view, const ControllerKey*> desiredByCode_;
  std::vector<const ControllerKey*> desiredOrder_;
};
