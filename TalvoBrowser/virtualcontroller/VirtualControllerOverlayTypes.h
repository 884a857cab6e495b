#pragma once
// The values the on-screen controller overlay and its session model exchange:
// what to show and allow (the configuration), where each control sits per
// orientation, and the events the overlay reports back.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "controller/ControllerProfile.h"
#include "foundation/JsonCoding.h"

enum class VirtualControllerOverlayOrientation { portrait, landscape };

std::string_view toRaw(VirtualControllerOverlayOrientation orientation);
std::optional<VirtualControllerOverlayOrientation> overlayOrientationFromRaw(std::string_view raw);

// A control's centre as fractions of the control area, and its diameter in
// points. Stored as given; frames sanitise values when they are laid out.
struct VirtualControllerOverlayPlacement {
  double x = 0.5;
  double y = 0.5;
  double diameter = 56;
  bool operator==(const VirtualControllerOverlayPlacement&) const = default;
};

struct VirtualControllerOverlayLayout {
  VirtualControllerOverlayPlacement joystick;
  std::map<std::string, VirtualControllerOverlayPlacement> buttons;

  // Where a shown button without a placement goes.
  static constexpr VirtualControllerOverlayPlacement fallbackButtonPlacement{0.84, 0.8, 56};

  bool operator==(const VirtualControllerOverlayLayout&) const = default;
};

struct VirtualControllerOverlayLayouts {
  VirtualControllerOverlayLayout portrait;
  VirtualControllerOverlayLayout landscape;

  bool operator==(const VirtualControllerOverlayLayouts&) const = default;
  const VirtualControllerOverlayLayout& layout(VirtualControllerOverlayOrientation orientation) const;
};

struct VirtualControllerOverlayButton {
  std::string id;                 // key into the layouts and the control id in events
  std::string title;              // the overlay draws at most its first 20 characters
  std::string accessibilityLabel; // the overlay uses at most its first 128 characters
  bool operator==(const VirtualControllerOverlayButton&) const = default;
};

struct VirtualControllerOverlayConfiguration {
  enum class Mode { playing, editing };

  static constexpr std::size_t maximumExpandedButtons = 12;
  static constexpr std::size_t maximumButtonIDBytes = 64;

  bool isVisible = false;
  bool isEnabled = true;
  std::string sessionID = "unbound";
  Mode mode = Mode::playing;
  bool allowsExpandedControls = false;
  bool allowsEditing = false;
  bool allowsMappings = false;
  bool allowsProfiles = false;
  ControllerDirectionMode directionMode = ControllerDirectionMode::joystick;
  ControllerButtonOrientation buttonOrientation = ControllerButtonOrientation::portrait;
  bool allowsButtonOrientation = false;
  double opacity = 0.55;
  VirtualControllerOverlayLayouts layouts = defaultLayouts();
  std::vector<VirtualControllerOverlayButton> buttons{{"j", "J", "J"}};
  std::optional<VirtualControllerOverlayOrientation> orientation;
  std::string languageTag = systemLanguageTag();
  std::optional<std::string> status;

  bool operator==(const VirtualControllerOverlayConfiguration&) const = default;

  // The buttons actually shown: ids of 1 to 64 bytes, first of each id, at
  // most 12 with expanded controls and 1 without.
  std::vector<VirtualControllerOverlayButton> visibleButtons() const;

  static VirtualControllerOverlayLayouts defaultLayouts();
  // The normalised first preferred language of the system ("en" without one).
  static std::string systemLanguageTag();
};

std::string_view toRaw(VirtualControllerOverlayConfiguration::Mode mode);

struct VirtualControllerOverlayEvent {
  struct ButtonChanged {
    std::string controlID;
    std::string sourceID;
    bool isPressed = false;
    bool operator==(const ButtonChanged&) const = default;
  };
  struct JoystickChanged {
    std::string sourceID;
    double x = 0; // 0, 0 when the stick is released
    double y = 0;
    bool operator==(const JoystickChanged&) const = default;
  };
  struct ReleaseAll {
    std::string reason;
    bool operator==(const ReleaseAll&) const = default;
  };
  struct MappingRequested {
    std::optional<std::string> controlID; // none: the mappings page itself
    bool operator==(const MappingRequested&) const = default;
  };
  struct DirectionModeRequested {
    ControllerDirectionMode mode;
    bool operator==(const DirectionModeRequested&) const = default;
  };
  struct ButtonOrientationRequested {
    ControllerButtonOrientation orientation;
    bool operator==(const ButtonOrientationRequested&) const = default;
  };
  struct LayoutViewportChanged {
    VirtualControllerOverlayOrientation orientation;
    double width = 0;
    double height = 0;
    bool operator==(const LayoutViewportChanged&) const = default;
  };
  struct LayoutChanged {
    VirtualControllerOverlayOrientation orientation;
    VirtualControllerOverlayLayout layout;
    bool operator==(const LayoutChanged&) const = default;
  };
  struct HideRequested {
    bool operator==(const HideRequested&) const = default;
  };
  struct EditRequested {
    bool operator==(const EditRequested&) const = default;
  };
  struct OpacityRequested {
    bool operator==(const OpacityRequested&) const = default;
  };
  struct ProfilesRequested {
    bool operator==(const ProfilesRequested&) const = default;
  };
  struct SaveLayoutRequested {
    bool operator==(const SaveLayoutRequested&) const = default;
  };
  struct CancelLayoutRequested {
    bool operator==(const CancelLayoutRequested&) const = default;
  };
  struct RestoreDefaultLayoutRequested {
    bool operator==(const RestoreDefaultLayoutRequested&) const = default;
  };

  using Value = std::variant<ButtonChanged, JoystickChanged, ReleaseAll, MappingRequested, DirectionModeRequested,
                             ButtonOrientationRequested, LayoutViewportChanged, LayoutChanged, HideRequested,
                             EditRequested, OpacityRequested, ProfilesRequested, SaveLayoutRequested,
                             CancelLayoutRequested, RestoreDefaultLayoutRequested>;
  Value value;

  bool operator==(const VirtualControllerOverlayEvent&) const = default;
};

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const VirtualControllerOverlayOrientation& value);
VirtualControllerOverlayOrientation jsonDecode(const foundation::JsonDecoder& decoder,
                                               std::type_identity<VirtualControllerOverlayOrientation>);
foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const VirtualControllerOverlayPlacement& value);
VirtualControllerOverlayPlacement jsonDecode(const foundation::JsonDecoder& decoder,
                                             std::type_identity<VirtualControllerOverlayPlacement>);
foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const VirtualControllerOverlayLayout& value);
VirtualControllerOverlayLayout jsonDecode(const foundation::JsonDecoder& decoder,
                                          std::type_identity<VirtualControllerOverlayLayout>);
foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const VirtualControllerOverlayLayouts& value);
VirtualControllerOverlayLayouts jsonDecode(const foundation::JsonDecoder& decoder,
                                           std::type_identity<VirtualControllerOverlayLayouts>);
