#pragma once
// The overlay's content: the stick and the action buttons at the working
// layout's places, the round tools button, the status line and, while the
// layout is edited, the banner, the save/cancel/reset bar, the group handle
// and the resize handle. It reports every press, release, request and layout
// edit as an event and never changes its configuration itself. Outside
// editing, points that miss a control are not its own, so clicks reach the
// page beneath.
#include <gtkmm.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/MainLoop.h"
#include "runtime/ScopedConnection.h"
#include "virtualcontroller/VirtualControllerOverlayTypes.h"
#include "virtualcontroller/views/VirtualControllerOverlayGeometry.h"
#include "virtualcontroller/views/VirtualControllerPointerInput.h"

class VirtualControllerActionView;
class VirtualControllerJoystickView;
class VirtualControllerResizeHandleView;

class VirtualControllerOverlayView : public Gtk::Widget {
public:
  using EventCallback = std::function<void(const VirtualControllerOverlayEvent&)>;
  using Configuration = VirtualControllerOverlayConfiguration;
  using Orientation = VirtualControllerOverlayOrientation;

  static constexpr std::string_view joystickID = "joystick";
  static constexpr std::string_view actionGroupName = "virtualController";
  // A pointer that moves this far has begun a drag rather than a tap.
  static constexpr double dragThreshold = 4;

  struct ViewportSnapshot {
    std::string sessionID;
    Orientation orientation = Orientation::portrait;
    VirtualControllerRect area;
    bool operator==(const ViewportSnapshot&) const = default;
  };
  struct ResizeOrigin {
    std::string controlID;
    VirtualControllerPoint center;
    double diameter = 0;
  };

  explicit VirtualControllerOverlayView(std::function<std::string()> newID = {});
  ~VirtualControllerOverlayView() override;

  void apply(const Configuration& configuration, EventCallback onEvent);
  void setOnEvent(EventCallback onEvent) { onEvent_ = std::move(onEvent); }
  // Given by the host (already turned with the content); none means no insets.
  void setViewportInsets(std::optional<VirtualControllerInsets> insets);
  void releaseAll(std::string_view reason);
  std::string localized(std::string_view key) const;
  VirtualControllerRect controlArea() const;
  double visualOpacity() const;

  // The layout editor.
  bool activateEditor(const std::string& controlID);
  void endEditorGestures(bool commit);
  bool adjustControl(const std::string& controlID, double dx, double dy, double diameterDelta);
  bool moveButtonGroup(double dx, double dy);
  bool selectForEditing(const std::string& controlID);
  bool showProperties(const std::string& controlID);
  void reportLayoutChanged();

  // The tools: touching the button, and the menu's choices.
  void toolsTouched();

  // The host is laying out: configurations that arrive now are applied right after.
  void setInHostLayout(bool inLayout) { allocating = inLayout; }
  // Runs a layout pass for the current size now (the widget's allocation follows).
  void layoutNow();

  // State and parts, for the host and for tests.
  const Configuration& configuration() const { return configuration_; }
  const VirtualControllerOverlayLayout& workingLayout() const { return workingLayout_; }
  Orientation orientation() const { return orientation_; }
  const std::optional<std::string>& selectedControl() const { return selectedControl_; }
  const std::optional<ViewportSnapshot>& reportedViewport() const { return reportedViewportSnapshot; }
  // The frame of a control ("joystick" or a button id) at the last layout pass.
  std::optional<VirtualControllerRect> frameOf(const std::string& controlID) const;
  std::optional<VirtualControllerRect> resizeHandleFrame() const { return resizeHandleFrame_; }
  VirtualControllerJoystickView& joystick() { return *joystick_; }
  VirtualControllerActionView* buttonView(const std::string& controlID) const;
  std::vector<std::string> buttonIDs() const;
  Gtk::Button& cancelButton() { return cancelButton_; }
  VirtualControllerResizeHandleView& resizeHandle() { return *resizeHandle_; }
  Glib::RefPtr<Gio::Menu> toolsMenu() const { return menu; }

protected:
  bool contains_vfunc(double x, double y) const override;
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
  enum class DragKind { control, resize, group };
  struct EditorDrag {
    DragKind kind = DragKind::control;
    VirtualControllerSequence sequence = 0;
    std::string controlID;
    VirtualControllerPoint start;
    bool recognised = false;
  };

  void emit(VirtualControllerOverlayEvent::Value value);
  void applyNow(const Configuration& configuration);
  void setUpJoystick();
  void syncButtonViews();
  void rebuildTools();
  void updateChrome();
  void buildActions();
  void layoutPass(double width, double height);
  void allocateChildren();
  void scheduleViewportReport(const VirtualControllerRect& area);
  void flushViewportReport();
  void placeControl(const std::string& controlID, VirtualControllerPoint center, double diameter);
  double currentDiameter(const std::string& controlID) const;
  bool hasControl(const std::string& controlID) const;
  bool isEditingMode() const;
  std::optional<VirtualControllerRect> buttonUnion() const;
  void showContextMenu(const std::string& controlID, Gtk::Widget& from, double x, double y);
  void chooseEntry(VirtualControllerOverlayEvent::Value event);
  void watchWindow();
  // Editor pointer handling for a control, the resize handle and the group handle.
  bool editorPointer(DragKind kind, const std::string& controlID, Gtk::Widget& from,
                     const VirtualControllerPointerEvent& event);
  void dragBegan(const EditorDrag& drag);
  void dragMoved(const EditorDrag& drag, VirtualControllerPoint translation);
  void dragEnded(const EditorDrag& drag);
  bool editorKey(const std::string& controlID, guint keyval);
  void installControlCallbacks(class VirtualControllerControlView& view, const std::string& controlID);

  std::function<std::string()> newID;
  EventCallback onEvent_;
  std::optional<VirtualControllerInsets> viewportInsets;
  Configuration configuration_;
  VirtualControllerOverlayLayout workingLayout_;
  Orientation orientation_ = Orientation::portrait;
  VirtualControllerRect lastGeometry;
  VirtualControllerRect bounds;
  std::vector<std::pair<std::string, std::unique_ptr<VirtualControllerActionView>>> buttonViews;
  std::unique_ptr<VirtualControllerJoystickView> joystick_;
  Gtk::MenuButton tools_;
  Gtk::Label editingTitle_;
  Gtk::Box editingActions_{Gtk::Orientation::HORIZONTAL};
  Gtk::Button saveButton_;
  Gtk::Button cancelButton_;
  Gtk::Button resetButton_;
  Gtk::Label statusLabel_;
  Gtk::Label groupHandle_;
  std::unique_ptr<VirtualControllerResizeHandleView> resizeHandle_;
  Gtk::PopoverMenu* contextMenu_ = nullptr;
  Glib::RefPtr<Gio::Menu> menu;
  Glib::RefPtr<Gio::Menu> contextMenuModel;
  Glib::RefPtr<Gio::SimpleActionGroup> actions;
  Glib::RefPtr<Gio::SimpleAction> directionAction;
  Glib::RefPtr<Gio::SimpleAction> orientationAction;
  std::optional<std::string> selectedControl_;
  std::optional<VirtualControllerPoint> dragOrigin;
  std::optional<ResizeOrigin> resizeOrigin;
  std::optional<std::map<std::string, VirtualControllerPoint>> groupOrigin;
  std::optional<EditorDrag> editorDrag;
  bool endingEditorGestures = false;
  bool toolsPressed = false;
  bool allocating = false;
  std::optional<Configuration> deferredConfiguration;
  std::map<std::string, VirtualControllerRect> controlFrames;
  std::optional<VirtualControllerRect> resizeHandleFrame_;
  std::optional<ViewportSnapshot> pendingViewportSnapshot;
  std::optional<ViewportSnapshot> reportedViewportSnapshot;
  runtime::SourceHandle viewportReport;
  runtime::SourceHandle deferredApply;
  std::vector<VirtualControllerOverlayEvent> deferredEvents;
  runtime::SourceHandle deferredEventsFlush;
  runtime::ScopedConnection windowActivity;
  gulong rootHandler = 0;
};
