/*
 * Shows an on-screen joystick, action buttons, a tools menu and a layout editor as children of one
 * widget, and reports what the user does as events. A configuration comes in through apply and
 * applyNow, which update the children and queue an allocation; layoutPass then turns placements
 * into frames. User actions leave through emit, which holds them back during an allocation. In
 * editing mode, pointer, key and menu input change workingLayout_ through placeControl, and the
 * receiver gets the result as LayoutChanged. Held input is dropped through releaseAll whenever
 * session, mode, geometry or window activity changes.
 */
#include "virtualcontroller/views/VirtualControllerOverlayView.h"

#include <algorithm>
#include <cmath>

#include "app/icons/TalvoIcon.h"
#include "app/style/Accessibility.h"
#include "language/LocalizationKey.h"
#include "virtualcontroller/views/VirtualControllerActionView.h"
#include "virtualcontroller/views/VirtualControllerJoystickView.h"
#include "virtualcontroller/views/VirtualControllerResizeHandleView.h"
#include "virtualcontroller/views/VirtualControllerTexts.h"

namespace {

using Event = VirtualControllerOverlayEvent;
using Mode = VirtualControllerOverlayConfiguration::Mode;
namespace geometry = overlaygeometry;

constexpr std::size_t titleCharacters = 20;
constexpr std::size_t accessibilityLabelCharacters = 128;
// Limits the visible status text. The accessible label of the same widget gets the full status, so
// a screen reader is not cut short.
constexpr std::size_t statusCharacters = 200;
constexpr int actionSpacing = 6;
constexpr int toolsIconSize = 24;

// Rounds halves away from zero, so 10.5 becomes 11 and -10.5 becomes -11.
int rounded(double value) { return static_cast<int>(std::lround(value)); }

// Gives a child its frame, with the size rounded to whole pixels and negative sizes raised to
// zero. The position goes into a transform instead, so a fractional origin such as 12.4 is kept.
// gtk_widget_allocate takes ownership of that transform, so it is not freed here.
void allocateAt(Gtk::Widget& child, const VirtualControllerRect& frame) {
  if (!child.get_visible()) return;
  // Every child measures before it is allocated, as GTK asks.
  int minimum = 0, natural = 0, ignored = 0;
  child.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
  // The height is asked for at no less than the minimum width, because GTK does not accept a
  // measure for a width below what the child needs.
  child.measure(Gtk::Orientation::VERTICAL, std::max(minimum, rounded(frame.width)), minimum, natural, ignored, ignored);
  graphene_point_t origin{static_cast<float>(frame.x), static_cast<float>(frame.y)};
  gtk_widget_allocate(child.gobj(), std::max(0, rounded(frame.width)), std::max(0, rounded(frame.height)), -1,
                      gsk_transform_translate(nullptr, &origin));
}

// These strings must match the menu targets in rebuildTools and the comparisons in buildActions: a
// radio entry shows as chosen when its target equals the action's state.
std::string directionRaw(ControllerDirectionMode mode) {
  return mode == ControllerDirectionMode::dpad ? "dpad" : "joystick";
}
std::string orientationRaw(ControllerButtonOrientation orientation) {
  return orientation == ControllerButtonOrientation::landscape ? "landscape" : "portrait";
}

} // namespace

// Builds the children in back-to-front order: joystick, chrome, resize handle, context menu. The
// closing applyNow needs the menu model, the actions and the child widgets to exist already, so it
// has to stay last. Children are parented by hand, and the destructor has to unparent them again.
VirtualControllerOverlayView::VirtualControllerOverlayView(std::function<std::string()> maker)
    : Glib::ObjectBase("VirtualControllerOverlayView"), newID(std::move(maker)) {
  set_name("virtualController.overlay");
  add_css_class("talvo-virtual-controller");
  // Starting placements. The applyNow at the end compares the configuration with itself and so
  // leaves them alone; they are replaced once the layouts, session or mode change, or when a
  // layout pass finds another orientation.
  workingLayout_.joystick = {0.18, 0.8, 132};
  workingLayout_.buttons["j"] = {0.84, 0.8, 56};

  joystick_ = std::make_unique<VirtualControllerJoystickView>(newID);
  joystick_->set_name("virtualController.joystick");
  joystick_->set_parent(*this);
  joystick_->onAxes = [this](const std::string& sourceID, double x, double y) {
    emit(Event::JoystickChanged{sourceID, x, y});
  };
  installControlCallbacks(*joystick_, std::string(joystickID));

  tools_.set_name("virtualController.tools");
  tools_.add_css_class("talvo-virtual-controller-tools");
  tools_.set_has_frame(false);
  auto* icon = Gtk::make_managed<TalvoIcon>(TalvoIconAsset::virtualController, toolsIconSize);
  tools_.set_child(*icon);
  tools_.set_parent(*this);
  menu = Gio::Menu::create();
  // The model is handed over once and rebuildTools refills it in place. The popover made for it
  // therefore stays the same, and so does the show handler connected below.
  tools_.set_menu_model(menu);
  // The press itself drops held input, before the menu opens (and even when it is dismissed).
  auto press = Gtk::GestureClick::create();
  // The capture phase runs this gesture ahead of the button's own click handling, so held input is
  // already released when the menu starts to open.
  press->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  press->signal_pressed().connect([this](int, double, double) {
    // Tells the show handler below that the release has been done for this opening. Without the
    // flag, a mouse or touch opening would send ReleaseAll twice.
    toolsPressed = true;
    toolsTouched();
  });
  tools_.add_controller(press);
  if (auto* popover = tools_.get_popover()) {
    popover->signal_show().connect([this] {
      // Opened from the keyboard: no press came first.
      if (!toolsPressed) toolsTouched();
      toolsPressed = false;
    });
  }

  editingTitle_.set_name("virtualController.editingTitle");
  editingTitle_.add_css_class("talvo-virtual-controller-banner");
  editingTitle_.set_justify(Gtk::Justification::CENTER);
  editingTitle_.set_ellipsize(Pango::EllipsizeMode::END);
  editingTitle_.set_parent(*this);

  editingActions_.set_spacing(actionSpacing);
  editingActions_.set_homogeneous(true);
  const std::array<std::pair<Gtk::Button*, const char*>, 3> bar{
      {{&saveButton_, "virtualController.saveLayout"},
       {&cancelButton_, "virtualController.cancelLayout"},
       {&resetButton_, "virtualController.resetLayout"}}};
  for (auto [button, name] : bar) {
    button->set_name(name);
    button->add_css_class("talvo-virtual-controller-bar-button");
    editingActions_.append(*button);
  }
  saveButton_.signal_clicked().connect([this] {
    // Reports the working layout first, so the receiver has the latest placements by the time the
    // save request arrives. Cancel and reset pass false and end a running drag without such a
    // report.
    endEditorGestures(true);
    emit(Event::SaveLayoutRequested{});
  });
  cancelButton_.signal_clicked().connect([this] {
    endEditorGestures(false);
    emit(Event::CancelLayoutRequested{});
  });
  resetButton_.signal_clicked().connect([this] {
    endEditorGestures(false);
    emit(Event::RestoreDefaultLayoutRequested{});
  });
  editingActions_.set_parent(*this);

  groupHandle_.set_name("virtualController.moveButtonGroup");
  groupHandle_.add_css_class("talvo-virtual-controller-group");
  groupHandle_.set_focusable(true);
  // The group handle belongs to no single control, so it passes an empty id; a group drag collects
  // the ids itself in dragBegan.
  attachPointerInput(groupHandle_, [this](const VirtualControllerPointerEvent& event) {
    return editorPointer(DragKind::group, {}, groupHandle_, event);
  });
  // Arrow keys move the whole button group. moveButtonGroup returns false when not editing, hidden
  // or with fewer than two buttons, and the key then travels on to other handlers.
  auto groupKeys = Gtk::EventControllerKey::create();
  groupKeys->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType) {
        const double step = geometry::accessibilityMoveStep;
        switch (keyval) {
        case GDK_KEY_Left:
          return moveButtonGroup(-step, 0);
        case GDK_KEY_Right:
          return moveButtonGroup(step, 0);
        case GDK_KEY_Up:
          return moveButtonGroup(0, -step);
        case GDK_KEY_Down:
          return moveButtonGroup(0, step);
        default:
          return false;
        }
      },
      false);
  groupHandle_.add_controller(groupKeys);
  groupHandle_.set_parent(*this);

  statusLabel_.set_name("virtualController.status");
  statusLabel_.add_css_class("talvo-virtual-controller-status");
  statusLabel_.set_wrap(true);
  statusLabel_.set_lines(2);
  statusLabel_.set_ellipsize(Pango::EllipsizeMode::END);
  statusLabel_.set_justify(Gtk::Justification::CENTER);
  // Lets pointer input pass through the status text to whatever lies under it.
  statusLabel_.set_can_target(false);
  statusLabel_.set_parent(*this);

  resizeHandle_ = std::make_unique<VirtualControllerResizeHandleView>();
  resizeHandle_->set_name("virtualController.resizeHandle");
  resizeHandle_->onIncrement = [this] {
    // Reads the selection when the handle is used, not when the callback is installed, so one
    // handle serves whichever control is selected at that moment.
    if (selectedControl_) adjustControl(*selectedControl_, 0, 0, geometry::sizeStep);
  };
  resizeHandle_->onDecrement = [this] {
    if (selectedControl_) adjustControl(*selectedControl_, 0, 0, -geometry::sizeStep);
  };
  resizeHandle_->onPointer = [this](const VirtualControllerPointerEvent& event) {
    // Without a selection the id is empty, and editorPointer ignores a resize that begins with an
    // empty id.
    return editorPointer(DragKind::resize, selectedControl_.value_or(""), *resizeHandle_, event);
  };
  resizeHandle_->set_parent(*this);

  buildActions();
  contextMenuModel = Gio::Menu::create();
  contextMenu_ = Gtk::make_managed<Gtk::PopoverMenu>(contextMenuModel);
  contextMenu_->set_name("virtualController.editingMenu");
  contextMenu_->set_has_arrow(false);
  contextMenu_->set_parent(*this);

  // The root changes when the overlay is put into a window or taken out of one. watchWindow then
  // follows the new window's activity or releases held input. The handler id is kept so the
  // destructor can disconnect it before the children go.
  rootHandler = g_signal_connect_swapped(gobj(), "notify::root", G_CALLBACK(+[](VirtualControllerOverlayView* self) {
                                           self->watchWindow();
                                         }),
                                         this);
  set_visible(false);
  applyNow(configuration_);
}

// Clears the receiver first, so anything the children report while being taken apart ends in emit
// without reaching it. The root handler is disconnected next. Each child must be unparented
// because GTK expects a widget to have no children left when it is finalized.
VirtualControllerOverlayView::~VirtualControllerOverlayView() {
  onEvent_ = nullptr;
  if (rootHandler) g_signal_handler_disconnect(gobj(), rootHandler);
  windowActivity.reset();
  for (auto& [id, view] : buttonViews) view->unparent();
  joystick_->unparent();
  tools_.unparent();
  editingTitle_.unparent();
  editingActions_.unparent();
  groupHandle_.unparent();
  statusLabel_.unparent();
  resizeHandle_->unparent();
  contextMenu_->unparent();
}

// Sends an event to the receiver, or drops it when there is none. During an allocation events are
// queued in order and one zero-delay callback delivers them. For example, a size change makes
// layoutPass call releaseAll, and its ReleaseAll event goes out after the allocation has ended.
void VirtualControllerOverlayView::emit(Event::Value value) {
  if (!onEvent_) return;
  if (allocating) {
    // What the receiver does in answer may resize other widgets: not in the middle of a layout.
    deferredEvents.push_back(Event{std::move(value)});
    if (!deferredEventsFlush.isActive())
      deferredEventsFlush = runtime::runAfter(std::chrono::milliseconds(0), sigc::track_obj(
                                                                                 [this] {
                                                                                   // The queue is emptied before the loop, so events
                                                                                   // queued by a receiver's answer start a new list
                                                                                   // instead of changing the one being walked. onEvent_
                                                                                   // is tested for each event because a receiver may
                                                                                   // replace or clear it while handling the one before.
                                                                                   auto events = std::exchange(deferredEvents, {});
                                                                                   for (auto& event : events)
                                                                                     if (onEvent_) onEvent_(event);
                                                                                 },
                                                                                 *this));
    return;
  }
  onEvent_(Event{std::move(value)});
}

std::string VirtualControllerOverlayView::localized(std::string_view key) const {
  return virtualcontrollertexts::text(key, configuration_.languageTag);
}

bool VirtualControllerOverlayView::isEditingMode() const { return configuration_.mode == Mode::editing; }

VirtualControllerRect VirtualControllerOverlayView::controlArea() const {
  return geometry::controlArea(bounds, viewportInsets.value_or(VirtualControllerInsets{}));
}

double VirtualControllerOverlayView::visualOpacity() const { return geometry::visualOpacity(configuration_.opacity); }

// Only queues an allocation. The next layoutPass sees that the control area differs from
// lastGeometry, releases held input and works out new frames.
void VirtualControllerOverlayView::setViewportInsets(std::optional<VirtualControllerInsets> insets) {
  if (insets == viewportInsets) return;
  viewportInsets = insets;
  queue_allocate();
}

// Takes a new configuration together with its receiver. The receiver is replaced even when the
// configuration is equal, since the new callback may capture different state.
void VirtualControllerOverlayView::apply(const Configuration& configuration, EventCallback onEvent) {
  onEvent_ = std::move(onEvent);
  // An equal configuration is skipped only when none is waiting. If A is applied, B is waiting and
  // A arrives again, A has to go on so that it replaces B.
  if (configuration == configuration_ && !deferredConfiguration) return;
  if (allocating) {
    // A report sent from the layout pass came back with a new configuration:
    // children change after this pass, not in the middle of it.
    deferredConfiguration = configuration;
    // The callback takes the waiting configuration out before applying it, so the newest one wins
    // and a further callback would find nothing to do.
    deferredApply = runtime::runAfter(std::chrono::milliseconds(0), sigc::track_obj(
                                                                        [this] {
                                                                          if (auto next = std::exchange(
                                                                                  deferredConfiguration, std::nullopt))
                                                                            applyNow(*next);
                                                                        },
                                                                        *this));
    return;
  }
  // A direct apply is newer than anything still waiting, so the waiting configuration is dropped
  // and cannot overwrite this one later.
  deferredConfiguration.reset();
  deferredApply.cancel();
  applyNow(configuration);
}

// Compares the old and new configuration to decide what has to be stopped, then stores the new one
// and refreshes the children. Only one release reason is sent, with session before mode before the
// rest: a change of both session and mode reports "session-changed". A change of layouts alone
// ends an editor drag but does not release held input here.
void VirtualControllerOverlayView::applyNow(const Configuration& next) {
  // A copy, because configuration_ is overwritten further down.
  const Configuration old = configuration_;
  const bool sessionChanged = old.sessionID != next.sessionID;
  const bool modeChanged = old.mode != next.mode;
  const bool inputLost = old.isVisible && (!next.isVisible || !next.isEnabled);
  const bool controlsChanged = old.visibleButtons() != next.visibleButtons() ||
                               old.directionMode != next.directionMode || old.buttonOrientation != next.buttonOrientation;
  const bool layoutsChanged = old.layouts != next.layouts;
  if ((sessionChanged || modeChanged || inputLost || controlsChanged || layoutsChanged)) {
    // Has to run while configuration_ still holds the old mode. endEditorGestures does nothing
    // outside editing, so after the assignment a switch from editing to playing would leave the
    // drag in place.
    endEditorGestures(false);
    if (sessionChanged) {
      releaseAll("session-changed");
      selectedControl_.reset();
      // Forgetting the last report makes the next layout pass send the viewport again for the new
      // session, even if the size is the same.
      reportedViewportSnapshot.reset();
    } else if (modeChanged) {
      releaseAll("mode-changed");
      selectedControl_.reset();
    } else if (inputLost || controlsChanged) {
      releaseAll("controls-changed");
    }
  }
  // The working layout is replaced only for these changes. A new opacity or status text arriving
  // during editing therefore leaves unsaved placements as they are.
  if (layoutsChanged || sessionChanged || modeChanged) workingLayout_ = next.layouts.layout(orientation_);
  // The calls below read configuration_, so it is stored first. syncButtonViews comes before
  // rebuildTools and updateChrome because both look at the number of button views.
  configuration_ = next;
  set_visible(next.isVisible);
  setUpJoystick();
  syncButtonViews();
  rebuildTools();
  updateChrome();
  queue_allocate();
}

void VirtualControllerOverlayView::updateChrome() {
  const bool editing = isEditingMode();
  editingTitle_.set_visible(editing);
  editingActions_.set_visible(editing);
  // A group needs two buttons to differ from a single one. rebuildTools uses the same condition
  // for keyboard focus, and moveButtonGroup refuses fewer than two.
  groupHandle_.set_visible(editing && buttonViews.size() >= 2);
  const auto& status = configuration_.status;
  statusLabel_.set_visible(status && !status->empty());
  statusLabel_.set_text(status ? virtualcontrollertexts::prefix(*status, statusCharacters) : "");
  setAccessibleLabel(statusLabel_, status.value_or(""));
}

// Passes the configuration to the joystick. Game input and editing exclude each other, so a drag
// in the editor is not read as a direction. Without expanded controls the stick is vertical only
// and uses joystick mode, whatever directionMode says.
void VirtualControllerOverlayView::setUpJoystick() {
  const bool editing = isEditingMode();
  joystick_->setInputEnabled(configuration_.isEnabled && !editing);
  joystick_->setEditing(editing);
  joystick_->setVerticalOnly(!configuration_.allowsExpandedControls);
  joystick_->setDirectionMode(configuration_.allowsExpandedControls ? configuration_.directionMode
                                                                    : ControllerDirectionMode::joystick);
  setAccessibleLabel(*joystick_, localized(configuration_.directionMode == ControllerDirectionMode::dpad
                                               ? l10nKey("controller.directionPad")
                                               : l10nKey("controller.directionStick")));
  joystick_->setDirectionLabels(localized(l10nKey("controller.up")), localized(l10nKey("controller.down")),
                                localized(l10nKey("controller.left")), localized(l10nKey("controller.right")));
  setAccessibleDescription(*joystick_,
                           localized(editing ? l10nKey("controller.selectThenDragTheUpperRightResizeArrowActivateAgainForDirectionPr")
                                     : configuration_.allowsExpandedControls
                                         ? l10nKey("controller.dragForDirectionReleaseToCenter")
                                         : l10nKey("controller.stageOneDragUpwardForOneDirection")));
}

// Connects one control to the editor. The id is captured by value and the view by reference; the
// reference stays good because syncButtonViews moves the owning pointer, not the view itself.
void VirtualControllerOverlayView::installControlCallbacks(VirtualControllerControlView& view,
                                                           const std::string& controlID) {
  view.onEditorActivate = [this, controlID] { return activateEditor(controlID); };
  view.onEditorPointer = [this, controlID, &view](const VirtualControllerPointerEvent& event) {
    return editorPointer(DragKind::control, controlID, view, event);
  };
  view.onEditorKey = [this, controlID](guint keyval, Gdk::ModifierType) { return editorKey(controlID, keyval); };
  view.onContextMenu = [this, controlID, &view](double x, double y) { showContextMenu(controlID, view, x, y); };
}

// Brings the button views in line with the visible buttons. Views whose id is gone are removed,
// the others are reused, and new ones are created. The result follows the order of the visible
// list. With views a and b and a new list b, c, view a is unparented, b is kept and c is created.
void VirtualControllerOverlayView::syncButtonViews() {
  const auto visible = configuration_.visibleButtons();
  std::erase_if(buttonViews, [&](auto& entry) {
    const bool keep = std::ranges::any_of(visible, [&](const auto& button) { return button.id == entry.first; });
    if (!keep) {
      // Cleared before unparenting, so a view on its way out cannot report a press or release any
      // more.
      entry.second->onPress = nullptr;
      entry.second->unparent();
    }
    return !keep;
  });
  const bool editing = isEditingMode();
  std::vector<std::pair<std::string, std::unique_ptr<VirtualControllerActionView>>> ordered;
  for (const auto& button : visible) {
    auto found = std::ranges::find_if(buttonViews, [&](auto& entry) { return entry.first == button.id; });
    std::unique_ptr<VirtualControllerActionView> view;
    if (found != buttonViews.end()) {
      // Moves the view out and leaves an empty pointer in buttonViews until the list is replaced
      // at the end. Nothing called inside this loop may walk buttonViews, and each id is expected
      // once in the visible list.
      view = std::move(found->second);
    } else {
      view = std::make_unique<VirtualControllerActionView>(button.id, newID);
      view->set_name("virtualController.button." + button.id);
      view->onPress = [this](const std::string& controlID, const std::string& sourceID, bool pressed) {
        emit(Event::ButtonChanged{controlID, sourceID, pressed});
      };
      // Controls stay beneath the chrome.
      view->insert_before(*this, tools_);
      installControlCallbacks(*view, button.id);
    }
    view->setTitle(virtualcontrollertexts::prefix(button.title, titleCharacters));
    setAccessibleLabel(*view, virtualcontrollertexts::prefix(button.accessibilityLabel, accessibilityLabelCharacters));
    view->setAccessibilityValues(localized(l10nKey("controller.pressed")), localized(l10nKey("controller.released")));
    setAccessibleDescription(*view, localized(editing ? l10nKey("controller.selectThenDragTheUpperRightResizeArrowActivateAgainForProperties")
                                                      : l10nKey("controller.holdReleaseWhenLiftedOrMovedOutside")));
    view->setInputEnabled(configuration_.isEnabled && !editing);
    view->setEditing(editing);
    ordered.emplace_back(button.id, std::move(view));
  }
  buttonViews = std::move(ordered);
}

// Creates the actions behind both menus; the entries made in rebuildTools and showContextMenu
// refer to them by name. This runs once, and later changes touch only their enabled flags and
// states.
void VirtualControllerOverlayView::buildActions() {
  actions = Gio::SimpleActionGroup::create();
  auto plain = [this](const char* name, Event::Value event) {
    actions->add_action(name, [this, event] { chooseEntry(event); });
  };
  plain("edit", Event::EditRequested{});
  plain("mappings", Event::MappingRequested{});
  plain("opacity", Event::OpacityRequested{});
  plain("profiles", Event::ProfilesRequested{});
  plain("hide", Event::HideRequested{});
  // Choosing an entry sends a request and leaves the action's state alone. The check mark moves
  // when a new configuration arrives and rebuildTools sets the state from it, so a refused request
  // leaves the old choice marked.
  directionAction = actions->add_action_radio_string("direction", [this](const Glib::ustring& raw) {
    const auto mode = raw == "dpad" ? ControllerDirectionMode::dpad : ControllerDirectionMode::joystick;
    releaseAll("controls-changed");
    emit(Event::DirectionModeRequested{mode});
  }, "joystick");
  orientationAction = actions->add_action_radio_string("orientation", [this](const Glib::ustring& raw) {
    const auto orientation =
        raw == "landscape" ? ControllerButtonOrientation::landscape : ControllerButtonOrientation::portrait;
    endEditorGestures(false);
    releaseAll("controls-changed");
    emit(Event::ButtonOrientationRequested{orientation});
  }, "portrait");

  // The editing actions of one control; the target is its id.
  auto perControl = [this](const char* name, std::function<bool(const std::string&)> run) {
    // The action takes a string parameter, so the control's id travels in the menu entry and one
    // action serves the joystick and the buttons alike.
    auto action = Gio::SimpleAction::create(name, Glib::VARIANT_TYPE_STRING);
    action->signal_activate().connect([run](const Glib::VariantBase& target) {
      run(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(target).get());
    });
    actions->add_action(action);
  };
  const double step = geometry::accessibilityMoveStep;
  perControl("select", [this](const std::string& id) { return selectForEditing(id); });
  perControl("properties", [this](const std::string& id) { return showProperties(id); });
  perControl("moveLeft", [this, step](const std::string& id) { return adjustControl(id, -step, 0, 0); });
  perControl("moveRight", [this, step](const std::string& id) { return adjustControl(id, step, 0, 0); });
  perControl("moveUp", [this, step](const std::string& id) { return adjustControl(id, 0, -step, 0); });
  perControl("moveDown", [this, step](const std::string& id) { return adjustControl(id, 0, step, 0); });
  perControl("smaller", [this](const std::string& id) { return adjustControl(id, 0, 0, -geometry::sizeStep); });
  perControl("larger", [this](const std::string& id) { return adjustControl(id, 0, 0, geometry::sizeStep); });
  insert_action_group(std::string(actionGroupName), actions);
}

// Keeps an order for the receiver: the edited layout if editing, then the release of held input,
// then the request itself.
void VirtualControllerOverlayView::chooseEntry(Event::Value event) {
  endEditorGestures(true);
  releaseAll("tools-opened");
  emit(std::move(event));
}

// Refills the tools menu and sets texts, enabled flags and radio states from the current
// configuration. It runs on each applyNow, so a new language or permission shows up without
// rebuilding the widgets.
void VirtualControllerOverlayView::rebuildTools() {
  const bool editing = isEditingMode();
  setAccessibleLabel(tools_, localized(l10nKey("controller.virtualControllerTools")));
  gtk_accessible_update_property(
      GTK_ACCESSIBLE(tools_.gobj()), GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT,
      localized(editing ? l10nKey("controller.editingLayout") : l10nKey("controller.gameMode")).c_str(), -1);

  const std::string prefix = std::string(actionGroupName) + ".";
  auto item = [&](std::string_view key, const char* action, const char* icon) {
    auto entry = Gio::MenuItem::create(localized(key), prefix + action);
    entry->set_icon(Gio::ThemedIcon::create(icon));
    return entry;
  };
  auto radio = [&](std::string_view key, const char* action, const std::string& target) {
    auto entry = Gio::MenuItem::create(localized(key), "");
    entry->set_action_and_target(prefix + action, Glib::Variant<Glib::ustring>::create(target));
    return entry;
  };
  menu->remove_all();
  if (configuration_.allowsButtonOrientation) {
    auto sub = Gio::Menu::create();
    sub->append_item(radio(l10nKey("controller.buttonOrientationPortrait"), "orientation", "portrait"));
    sub->append_item(radio(l10nKey("controller.buttonOrientationLandscape"), "orientation", "landscape"));
    menu->append_submenu(localized(l10nKey("controller.buttonOrientation")), sub);
  }
  if (configuration_.allowsExpandedControls) {
    auto sub = Gio::Menu::create();
    sub->append_item(radio(l10nKey("controller.directionStick"), "direction", "joystick"));
    sub->append_item(radio(l10nKey("controller.directionPad"), "direction", "dpad"));
    menu->append_submenu(localized(l10nKey("controller.directionMode")), sub);
  }
  menu->append_item(item(l10nKey("controller.editLayout"), "edit", "document-edit-symbolic"));
  menu->append_item(item(l10nKey("controller.keysAndSize"), "mappings", "input-keyboard-symbolic"));
  menu->append_item(item(l10nKey("controller.opacity"), "opacity", "display-brightness-symbolic"));
  menu->append_item(item(l10nKey("controller.profiles"), "profiles", "view-paged-symbolic"));
  menu->append_item(item(l10nKey("controller.hide"), "hide", "view-conceal-symbolic"));
  // Does nothing for a name that is not in the group, so a misspelt name goes unnoticed. The
  // opacity and hide actions are not switched here and keep the state they were created with.
  auto enable = [&](const char* name, bool enabled) {
    if (auto action = std::dynamic_pointer_cast<Gio::SimpleAction>(actions->lookup_action(name)))
      action->set_enabled(enabled);
  };
  enable("edit", configuration_.allowsEditing);
  enable("mappings", configuration_.allowsMappings);
  enable("profiles", configuration_.allowsProfiles);
  // Sets the state directly instead of activating the action. The handlers in buildActions do not
  // run, so showing the current choice does not send a new request.
  directionAction->set_state(Glib::Variant<Glib::ustring>::create(directionRaw(configuration_.directionMode)));
  orientationAction->set_state(Glib::Variant<Glib::ustring>::create(orientationRaw(configuration_.buttonOrientation)));
  // The per-control actions are off while playing, so they cannot be activated through the action
  // group outside the editor.
  for (const char* name : {"select", "properties", "moveLeft", "moveRight", "moveUp", "moveDown", "smaller", "larger"})
    enable(name, editing);

  editingTitle_.set_text(localized(l10nKey("controller.editLayoutInputPaused")));
  groupHandle_.set_text(localized(l10nKey("controller.moveGroup")));
  setAccessibleLabel(groupHandle_, localized(l10nKey("controller.moveAllActionButtons")));
  setAccessibleDescription(groupHandle_,
                           localized(l10nKey("controller.useCustomActionsToMoveTheActionButtonGroupWithoutGameInput")));
  groupHandle_.set_focusable(editing && buttonViews.size() >= 2);

  saveButton_.set_label(localized(l10nKey("controller.save")));
  cancelButton_.set_label(localized(l10nKey("controller.cancel")));
  resetButton_.set_label(localized(l10nKey("controller.reset")));
}

// Fills the one shared context menu for the control it was opened on; the id goes into each entry
// as the action target. The click position is converted from the control's coordinates to the
// overlay's, because the popover is parented to the overlay. If that fails, the menu points at the
// top left corner.
void VirtualControllerOverlayView::showContextMenu(const std::string& controlID, Gtk::Widget& from, double x, double y) {
  if (!isEditingMode()) return;
  const std::string prefix = std::string(actionGroupName) + ".";
  contextMenuModel->remove_all();
  const std::array<std::pair<std::string_view, const char*>, 8> entries{{
      {l10nKey("controller.select"), "select"},
      {l10nKey("controller.properties"), "properties"},
      {l10nKey("controller.moveLeft"), "moveLeft"},
      {l10nKey("controller.moveRight"), "moveRight"},
      {l10nKey("controller.moveUp"), "moveUp"},
      {l10nKey("controller.moveDown"), "moveDown"},
      {l10nKey("controller.smaller"), "smaller"},
      {l10nKey("controller.larger"), "larger"},
  }};
  for (const auto& [key, action] : entries) {
    auto entry = Gio::MenuItem::create(localized(key), "");
    entry->set_action_and_target(prefix + action, Glib::Variant<Glib::ustring>::create(controlID));
    contextMenuModel->append_item(entry);
  }
  const auto point = pointIn(from, *this, x, y);
  Gdk::Rectangle at(point ? rounded(point->x) : 0, point ? rounded(point->y) : 0, 1, 1);
  contextMenu_->set_pointing_to(at);
  contextMenu_->popup();
}

void VirtualControllerOverlayView::toolsTouched() {
  endEditorGestures(true);
  releaseAll("tools-opened");
}

// Lets go of held input: ends an editor drag without a report, centres the joystick, releases the
// buttons, then sends one ReleaseAll with the reason. The event is emitted last, after whatever
// the controls report themselves, and it is sent even when nothing was held.
void VirtualControllerOverlayView::releaseAll(std::string_view reason) {
  endEditorGestures(false);
  joystick_->resetToCenter();
  for (auto& [id, view] : buttonViews) view->releaseAllPresses();
  emit(Event::ReleaseAll{std::string(reason)});
}

// Runs after the root has changed. The old window's connection is dropped first, so the captured
// window pointer is not used after the overlay has moved on. While attached, a window that stops
// being active releases held input, since the matching release may go to another window.
void VirtualControllerOverlayView::watchWindow() {
  windowActivity.reset();
  auto* window = dynamic_cast<Gtk::Window*>(get_root());
  if (!window) {
    // Left its window: nothing may stay held.
    releaseAll("overlay-detached");
    return;
  }
  windowActivity = window->property_is_active().signal_changed().connect([this, window] {
    if (!window->is_active()) releaseAll("app-inactive");
  });
}

// Layout -------------------------------------------------------------------

bool VirtualControllerOverlayView::contains_vfunc(double, double) const {
  // While playing the empty area belongs to the page beneath; while editing it is the editor's.
  return isEditingMode();
}

// Says that width and height do not depend on each other, which fits the fixed answer of
// measure_vfunc.
Gtk::SizeRequestMode VirtualControllerOverlayView::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void VirtualControllerOverlayView::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural,
                                                 int& minimum_baseline, int& natural_baseline) const {
  // Asks for no space at all, so the overlay does not make its parent grow and simply takes the
  // size it is given. The baselines are set to -1, meaning there is none.
  minimum = natural = 0;
  minimum_baseline = natural_baseline = -1;
}

void VirtualControllerOverlayView::size_allocate_vfunc(int width, int height, int) {
  // While this flag is set, emit queues events and apply postpones configurations, so no receiver
  // runs between the layout pass and the allocation of the children.
  allocating = true;
  layoutPass(width, height);
  allocateChildren();
  allocating = false;
}

// Recomputes the frames at once, so code that edits a placement can read the new frame right
// after. The children themselves move at the queued allocation. Before the first allocation the
// size is zero and the pass is skipped. Events raised here are not postponed by this call, since
// it does not set the allocating flag.
void VirtualControllerOverlayView::layoutNow() {
  if (get_width() > 0 || get_height() > 0) layoutPass(get_width(), get_height());
  queue_allocate();
}

// Computes the control area, the orientation and the frame of each control, and updates opacity,
// selection and the resize handle. It allocates nothing itself, which lets layoutNow call it
// outside an allocation.
void VirtualControllerOverlayView::layoutPass(double width, double height) {
  bounds = {0, 0, width, height};
  const VirtualControllerRect area = controlArea();
  // The configured orientation wins; otherwise the size decides. 800 by 600 gives landscape, while
  // a square of 500 by 500 gives portrait because the width is not greater.
  const Orientation shown =
      configuration_.orientation.value_or(width > height ? Orientation::landscape : Orientation::portrait);
  if (shown != orientation_ || area != lastGeometry) {
    // The first layout has no earlier geometry and so releases nothing. Later changes do, because
    // the controls may move away from under the finger that holds them.
    if (!lastGeometry.isZero()) releaseAll("geometry-changed");
    if (shown != orientation_) {
      orientation_ = shown;
      workingLayout_ = configuration_.layouts.layout(shown);
    }
    lastGeometry = area;
    // The stored origins were measured in the old area and would put a control in the wrong place.
    // During an ordinary drag the area stays equal, so this branch is not entered and the origins
    // survive.
    dragOrigin.reset();
    resizeOrigin.reset();
    groupOrigin.reset();
  }
  scheduleViewportReport(area);

  const bool editing = isEditingMode();
  // Built anew on each pass, so a removed button leaves no stale frame for frameOf or buttonUnion
  // to find.
  controlFrames.clear();
  controlFrames[std::string(joystickID)] = geometry::controlFrame(
      workingLayout_.joystick, area, geometry::stickLimits.minimum, geometry::stickLimits.maximum);
  joystick_->setVisualOpacity(visualOpacity());
  joystick_->setSelected(editing && selectedControl_ == joystickID);
  for (auto& [id, view] : buttonViews) {
    const auto found = workingLayout_.buttons.find(id);
    // A button that has no placement in the working layout still gets a frame from the shared
    // fallback. It receives an entry of its own when placeControl first moves or resizes it.
    const auto placement =
        found != workingLayout_.buttons.end() ? found->second : VirtualControllerOverlayLayout::fallbackButtonPlacement;
    controlFrames[id] =
        geometry::controlFrame(placement, area, geometry::buttonLimits.minimum, geometry::buttonLimits.maximum);
    view->setVisualOpacity(visualOpacity());
    view->setSelected(editing && selectedControl_ == id);
  }

  resizeHandleFrame_.reset();
  // The handle needs a visible overlay, editing mode, a selected control that still exists, and
  // room for its own side length in both directions.
  const bool handleShown = configuration_.isVisible && editing && selectedControl_ &&
                           width >= geometry::handleSide && height >= geometry::handleSide &&
                           hasControl(*selectedControl_);
  // Shown and hidden without a change of visibility: this runs inside the allocation.
  resizeHandle_->setActive(handleShown);
  if (handleShown) {
    // at() finds an entry here, because hasControl accepts just the joystick and the ids in
    // buttonViews, and both were given frames above.
    const auto placed = geometry::resizeHandlePlacement(controlFrames.at(*selectedControl_), bounds);
    resizeHandleFrame_ = placed.frame;
    resizeHandle_->setCenters(placed.glyphCenter, placed.controlCenter);
    setAccessibleLabel(*resizeHandle_, localized(*selectedControl_ == joystickID
                                                     ? l10nKey("controller.resizeDirectionStick")
                                                     : l10nKey("controller.resizeButton")));
    setAccessibleDescription(*resizeHandle_,
                             localized(l10nKey("controller.dragDiagonallyUpRightToEnlargeOrDownLeftToShrink")));
    gtk_accessible_update_property(
        GTK_ACCESSIBLE(resizeHandle_->gobj()), GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT,
        virtualcontrollertexts::points(currentDiameter(*selectedControl_), configuration_.languageTag).c_str(), -1);
  }
}

// Hands the computed frames to the children. It relies on layoutPass having run just before with
// the same size, as size_allocate_vfunc arranges.
void VirtualControllerOverlayView::allocateChildren() {
  const VirtualControllerRect area = controlArea();
  allocateAt(*joystick_, controlFrames[std::string(joystickID)]);
  for (auto& [id, view] : buttonViews) allocateAt(*view, controlFrames[id]);
  const auto chrome = geometry::chromeFrames(area, isEditingMode(), buttonUnion());
  allocateAt(tools_, chrome.tools);
  allocateAt(editingTitle_, chrome.editingTitle);
  allocateAt(editingActions_, chrome.editingActions);
  // When there is no frame for the group handle it is left unallocated. The resize handle below is
  // allocated even when unused, with an empty frame, since it is switched off without being
  // hidden.
  if (chrome.groupHandle) allocateAt(groupHandle_, *chrome.groupHandle);
  allocateAt(statusLabel_, chrome.status);
  allocateAt(*resizeHandle_, resizeHandleFrame_.value_or(VirtualControllerRect{}));
  // GTK expects a widget with a popover child to present it during allocation, so that the popover
  // is placed again when its parent changes.
  contextMenu_->present();
}

void VirtualControllerOverlayView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  // Controls first, then the chrome in front, the resize handle on top.
  for (auto* child = get_first_child(); child; child = child->get_next_sibling()) {
    // Drawing follows the child order, which is why syncButtonViews inserts new buttons before the
    // tools. The handle is skipped here so that it is drawn once, after the others.
    if (child != resizeHandle_.get()) snapshot_child(*child, snapshot);
  }
  snapshot_child(*resizeHandle_, snapshot);
}

// The smallest rectangle around the button frames, leaving the joystick out. A button created
// since the last layout pass has no frame yet and is skipped; the result is empty when no button
// has one. Group moves and the chrome layout use it.
std::optional<VirtualControllerRect> VirtualControllerOverlayView::buttonUnion() const {
  std::optional<VirtualControllerRect> united;
  for (const auto& [id, view] : buttonViews) {
    const auto found = controlFrames.find(id);
    if (found == controlFrames.end()) continue;
    united = united ? united->united(found->second) : found->second;
  }
  return united;
}

// Returns the frame from the latest layout pass, so after a change to workingLayout_ it is current
// only once layoutNow has run.
std::optional<VirtualControllerRect> VirtualControllerOverlayView::frameOf(const std::string& controlID) const {
  const auto found = controlFrames.find(controlID);
  if (found == controlFrames.end()) return std::nullopt;
  return found->second;
}

VirtualControllerActionView* VirtualControllerOverlayView::buttonView(const std::string& controlID) const {
  for (const auto& [id, view] : buttonViews) {
    if (id == controlID) return view.get();
  }
  return nullptr;
}

// Returns a copy of the ids, so callers can move controls while going through the list.
std::vector<std::string> VirtualControllerOverlayView::buttonIDs() const {
  std::vector<std::string> ids;
  for (const auto& [id, view] : buttonViews) ids.push_back(id);
  return ids;
}

bool VirtualControllerOverlayView::hasControl(const std::string& controlID) const {
  return controlID == joystickID || buttonView(controlID) != nullptr;
}

// Viewport reports -----------------------------------------------------------

void VirtualControllerOverlayView::scheduleViewportReport(const VirtualControllerRect& area) {
  // The first test is written as a negation so that a NaN size fails it too. An empty overlay has
  // no viewport worth reporting.
  if (!(bounds.width > 0 && bounds.height > 0) || !std::isfinite(area.width) || !std::isfinite(area.height)) return;
  ViewportSnapshot snapshot{configuration_.sessionID, orientation_, area};
  if (snapshot == reportedViewportSnapshot) return;
  // The newest snapshot replaces a waiting one while a single callback is pending. If the width
  // goes from 800 to 850 to 900 before it runs, only 900 is reported.
  pendingViewportSnapshot = snapshot;
  if (viewportReport.isActive()) return;
  viewportReport =
      runtime::runAfter(std::chrono::milliseconds(0), sigc::track_obj([this] { flushViewportReport(); }, *this));
}

// Compares the waiting snapshot with the current session, orientation and area again, because any
// of them may have changed since it was scheduled. An outdated or already reported one is dropped.
void VirtualControllerOverlayView::flushViewportReport() {
  auto snapshot = std::exchange(pendingViewportSnapshot, std::nullopt);
  if (!snapshot) return;
  if (snapshot->sessionID != configuration_.sessionID || snapshot->orientation != orientation_ ||
      snapshot->area != controlArea() || snapshot == reportedViewportSnapshot)
    return;
  // Leaves before the snapshot is marked as reported, so a later layout pass can still report it
  // once there is a receiver.
  if (!onEvent_) return;
  // Marked before emitting: if the receiver answers with a change that causes another layout, the
  // same viewport is not reported again.
  reportedViewportSnapshot = snapshot;
  emit(Event::LayoutViewportChanged{snapshot->orientation, snapshot->area.width, snapshot->area.height});
}

// The layout editor ------------------------------------------------------------

void VirtualControllerOverlayView::reportLayoutChanged() { emit(Event::LayoutChanged{orientation_, workingLayout_}); }

// Ends a running editor gesture. commit decides only whether the working layout is reported; false
// does not move anything back. Outside editing mode it does nothing.
void VirtualControllerOverlayView::endEditorGestures(bool commit) {
  if (!isEditingMode() || endingEditorGestures) return;
  // The receiver of the report may apply a new configuration at once, and applyNow calls this
  // method again. The flag makes that inner call return, and it also keeps activateEditor and a
  // new drag out meanwhile.
  endingEditorGestures = true;
  if (commit) reportLayoutChanged();
  dragOrigin.reset();
  resizeOrigin.reset();
  groupOrigin.reset();
  // The running pointer drag is cancelled: the rest of its moves do nothing.
  editorDrag.reset();
  endingEditorGestures = false;
}

// The first activation of a control selects it; activating the selected control asks for its
// mapping. For "j" with nothing selected, one tap shows the resize handle and the next sends
// MappingRequested. It returns false when the overlay is hidden, not editing or does not have the
// control.
bool VirtualControllerOverlayView::activateEditor(const std::string& controlID) {
  if (!configuration_.isVisible || !isEditingMode() || endingEditorGestures) return false;
  if (!hasControl(controlID)) return false;
  endEditorGestures(true);
  if (selectedControl_ == controlID) {
    emit(Event::MappingRequested{controlID});
  } else {
    selectedControl_ = controlID;
    layoutNow();
  }
  return true;
}

bool VirtualControllerOverlayView::selectForEditing(const std::string& controlID) {
  if (!isEditingMode() || !hasControl(controlID)) return false;
  endEditorGestures(true);
  selectedControl_ = controlID;
  layoutNow();
  return true;
}

// Asks for the mapping at the first call, whether or not the control was selected before, unlike
// activateEditor.
bool VirtualControllerOverlayView::showProperties(const std::string& controlID) {
  if (!isEditingMode() || !hasControl(controlID)) return false;
  endEditorGestures(true);
  selectedControl_ = controlID;
  emit(Event::MappingRequested{controlID});
  return true;
}

// The diameter according to the working layout. A button without a placement passes an empty
// value, and the geometry helper picks the size.
double VirtualControllerOverlayView::currentDiameter(const std::string& controlID) const {
  if (controlID == joystickID) return geometry::currentDiameter(workingLayout_.joystick, geometry::stickLimits);
  const auto found = workingLayout_.buttons.find(controlID);
  return geometry::currentDiameter(found == workingLayout_.buttons.end()
                                       ? std::nullopt
                                       : std::optional<VirtualControllerOverlayPlacement>(found->second),
                                   geometry::buttonLimits);
}

// The single place where the editor writes a placement. The centre is in overlay coordinates and
// is stored relative to the current control area. It lays out at once so that the next frameOf
// sees the change, but it does not report; callers do that when their step or drag is complete.
void VirtualControllerOverlayView::placeControl(const std::string& controlID, VirtualControllerPoint center,
                                                double diameter) {
  const auto placement = geometry::placementAt(center, diameter, controlArea());
  if (controlID == joystickID)
    workingLayout_.joystick = placement;
  else
    workingLayout_.buttons[controlID] = placement;
  layoutNow();
}

// One step of moving or resizing from keys, menu or handle. Gestures end and the layout is
// refreshed first, so the step starts from current frames. The diameter is held within the limits:
// with a maximum of 100, 96 plus 8 gives 100. It returns true even if the limit swallowed the
// change, so the key still counts as handled.
bool VirtualControllerOverlayView::adjustControl(const std::string& controlID, double dx, double dy,
                                                 double diameterDelta) {
  if (!configuration_.isVisible || !isEditingMode() || !hasControl(controlID)) return false;
  endEditorGestures(true);
  layoutNow();
  const auto& limits = controlID == joystickID ? geometry::stickLimits : geometry::buttonLimits;
  const double diameter =
      std::min(std::max(currentDiameter(controlID) + diameterDelta, limits.minimum), limits.maximum);
  selectedControl_ = controlID;
  const auto frame = frameOf(controlID);
  if (!frame) return false;
  placeControl(controlID, {frame->midX() + dx, frame->midY() + dy}, diameter);
  reportLayoutChanged();
  return true;
}

// Moves the buttons by one common distance, which keeps their spacing. The distance is limited for
// the group as a whole: if 10 is left at the edge and 30 is asked for, each button moves by 10.
bool VirtualControllerOverlayView::moveButtonGroup(double dx, double dy) {
  if (!configuration_.isVisible || !isEditingMode() || buttonViews.size() < 2) return false;
  endEditorGestures(true);
  layoutNow();
  const auto united = buttonUnion();
  if (!united) return false;
  const auto moved = geometry::clampedGroupTranslation({dx, dy}, *united, controlArea());
  for (const auto& id : buttonIDs()) {
    const auto frame = frameOf(id);
    // placeControl rebuilds the frames on each turn, but a frame depends on its own placement, so
    // buttons not yet reached still show their old position here.
    if (frame) placeControl(id, {frame->midX() + moved.x, frame->midY() + moved.y}, currentDiameter(id));
  }
  reportLayoutChanged();
  return true;
}

bool VirtualControllerOverlayView::editorKey(const std::string& controlID, guint keyval) {
  const double step = geometry::accessibilityMoveStep;
  switch (keyval) {
  case GDK_KEY_Left:
    return adjustControl(controlID, -step, 0, 0);
  case GDK_KEY_Right:
    return adjustControl(controlID, step, 0, 0);
  case GDK_KEY_Up:
    return adjustControl(controlID, 0, -step, 0);
  case GDK_KEY_Down:
    return adjustControl(controlID, 0, step, 0);
  case GDK_KEY_plus:
  // The equal key counts as plus, so enlarging works without Shift on layouts where both share a
  // key.
  case GDK_KEY_equal:
  case GDK_KEY_KP_Add:
    return adjustControl(controlID, 0, 0, geometry::sizeStep);
  case GDK_KEY_minus:
  case GDK_KEY_KP_Subtract:
    return adjustControl(controlID, 0, 0, -geometry::sizeStep);
  default:
    return false;
  }
}

// Handles the pointer for controls, resize handle and group handle with one drag at a time. A
// press only notes its start; it becomes a drag once it passes dragThreshold, and otherwise a
// release on a control counts as a tap. It returns false only outside editing mode.
bool VirtualControllerOverlayView::editorPointer(DragKind kind, const std::string& controlID, Gtk::Widget& from,
                                                 const VirtualControllerPointerEvent& event) {
  if (!isEditingMode()) return false;
  // Converted to overlay coordinates because the widget under the pointer moves with the drag.
  // Measured in its own coordinates, the pointer would seem to stand still as soon as the control
  // followed it.
  const auto inOverlay = pointIn(from, *this, event.x, event.y);
  if (!inOverlay) return true;
  const VirtualControllerPoint point{inOverlay->x, inOverlay->y};
  switch (event.phase) {
  case VirtualControllerPointerPhase::began:
    // A second finger is ignored while a drag is running; later events are matched by sequence, so
    // it cannot take the drag over.
    if (editorDrag || endingEditorGestures) return true;
    if (kind == DragKind::resize && controlID.empty()) return true;
    editorDrag = EditorDrag{kind, event.sequence, controlID, point, false};
    return true;
  case VirtualControllerPointerPhase::moved: {
    if (!editorDrag || editorDrag->sequence != event.sequence) return true;
    const VirtualControllerPoint translation{point.x - editorDrag->start.x, point.y - editorDrag->start.y};
    if (!editorDrag->recognised) {
      // Uses the straight distance: 3 across and 4 down count as 5. Once past the threshold, the
      // full way from the start is applied, including the part covered before recognition.
      if (std::hypot(translation.x, translation.y) < dragThreshold) return true;
      editorDrag->recognised = true;
      dragBegan(*editorDrag);
      if (!editorDrag) return true;
    }
    dragMoved(*editorDrag, translation);
    return true;
  }
  case VirtualControllerPointerPhase::ended:
  case VirtualControllerPointerPhase::cancelled: {
    if (!editorDrag || editorDrag->sequence != event.sequence) return true;
    // Taken out before the last move and the report, so the drag no longer counts as running when
    // the receiver answers. The local copy keeps its values for the calls below.
    const EditorDrag drag = *std::exchange(editorDrag, std::nullopt);
    if (drag.recognised) {
      // A normal end applies the final position. A cancelled drag skips that, stays where its last
      // move left it, and is still reported through dragEnded.
      if (event.phase == VirtualControllerPointerPhase::ended)
        dragMoved(drag, {point.x - drag.start.x, point.y - drag.start.y});
      dragEnded(drag);
    } else if (event.phase == VirtualControllerPointerPhase::ended && drag.kind == DragKind::control) {
      // A tap: the first selects, a second one on the selected control asks for its mapping.
      activateEditor(drag.controlID);
    }
    return true;
  }
  }
  return true;
}

// Records where the drag starts. Moves are computed from this origin instead of being added up:
// from x 100, translations of 15 and then 20 give 115 and 120, not 135. Without a frame no origin
// is stored, and dragMoved then does nothing.
void VirtualControllerOverlayView::dragBegan(const EditorDrag& drag) {
  switch (drag.kind) {
  case DragKind::control:
    if (auto frame = frameOf(drag.controlID)) {
      dragOrigin = frame->center();
      selectedControl_ = drag.controlID;
    }
    break;
  case DragKind::resize:
    // The selection may have changed since the press, and the handle belongs to the selected
    // control, so a resize for another one is not started.
    if (!selectedControl_ || *selectedControl_ != drag.controlID) return;
    if (auto frame = frameOf(drag.controlID))
      resizeOrigin = ResizeOrigin{drag.controlID, frame->center(), currentDiameter(drag.controlID)};
    break;
  case DragKind::group: {
    std::map<std::string, VirtualControllerPoint> centers;
    for (const auto& id : buttonIDs()) {
      if (auto frame = frameOf(id)) centers[id] = frame->center();
    }
    groupOrigin = std::move(centers);
    break;
  }
  }
}

// Applies the whole translation since the start of the drag. A missing origin, for example after a
// geometry change, turns the move into nothing.
void VirtualControllerOverlayView::dragMoved(const EditorDrag& drag, VirtualControllerPoint translation) {
  switch (drag.kind) {
  case DragKind::control:
    if (dragOrigin)
      placeControl(drag.controlID, {dragOrigin->x + translation.x, dragOrigin->y + translation.y},
                   currentDiameter(drag.controlID));
    break;
  case DragKind::resize:
    if (resizeOrigin && resizeOrigin->controlID == drag.controlID) {
      const auto& limits = drag.controlID == joystickID ? geometry::stickLimits : geometry::buttonLimits;
      // The centre stays at its starting point and the new size is worked out from the starting
      // diameter, so the control grows evenly around its middle.
      placeControl(drag.controlID, resizeOrigin->center,
                   geometry::resizedDiameter(resizeOrigin->diameter, translation, limits));
    }
    break;
  case DragKind::group: {
    if (!groupOrigin) break;
    std::optional<VirtualControllerRect> united;
    for (const auto& [id, center] : *groupOrigin) {
      const auto frame = frameOf(id);
      if (!frame) continue;
      // Rebuilds the rectangles at their starting centres, since the current frames have already
      // moved. The limit on the translation then applies to the group as it was when the drag
      // began.
      const auto rect = VirtualControllerRect::around(center, frame->width, frame->height);
      united = united ? united->united(rect) : rect;
    }
    if (!united) break;
    const auto moved = geometry::clampedGroupTranslation(translation, *united, controlArea());
    // A copy, because placeControl runs a layout pass, and that pass clears groupOrigin when the
    // geometry has changed.
    const auto origins = *groupOrigin;
    for (const auto& [id, center] : origins) {
      if (frameOf(id)) placeControl(id, {center.x + moved.x, center.y + moved.y}, currentDiameter(id));
    }
    break;
  }
  }
}

// Forgets the origin and reports the layout once for the whole drag; the moves in between change
// only the working layout.
void VirtualControllerOverlayView::dragEnded(const EditorDrag& drag) {
  switch (drag.kind) {
  case DragKind::control:
    dragOrigin.reset();
    break;
  case DragKind::resize:
    resizeOrigin.reset();
    break;
  case DragKind::group:
    groupOrigin.reset();
    break;
  }
  reportLayoutChanged();
}
