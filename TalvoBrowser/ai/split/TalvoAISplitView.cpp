/*
 * Lays out two panes with a draggable divider between them and a column of buttons over the
 * secondary pane. Buttons, gestures, keys and the divider go through small methods that change
 * state_ and then call stateChanged(), which updates the icon and the divider and queues a new
 * allocation. size_allocate_vfunc() turns the state into rectangles and hands them to the slots
 * and the divider. The slots and the divider are set as children by hand, so the destructor has to
 * unparent them before they are destroyed.
 */
#include "ai/split/TalvoAISplitView.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "ai/split/TalvoAISplitStyle.h"
#include "app/icons/TalvoIcon.h"
#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"

namespace {

// Pointer samples older than this say nothing about the release velocity.
constexpr guint32 velocityWindowMilliseconds = 100;
// GTK's own held-press time when the settings do not name one.
constexpr int defaultLongPressMilliseconds = 500;

// Looks the property up first, because g_object_get on an unknown name only warns and leaves the
// value unset. Zero and negative settings also give the default.
int longPressMilliseconds(Gtk::Widget& widget) {
  auto settings = widget.get_settings();
  if (!settings || !g_object_class_find_property(G_OBJECT_GET_CLASS(settings->gobj()), "gtk-long-press-time"))
    return defaultLongPressMilliseconds;
  int value = defaultLongPressMilliseconds;
  g_object_get(settings->gobj(), "gtk-long-press-time", &value, nullptr);
  return value > 0 ? value : defaultLongPressMilliseconds;
}

// Pixel edges of a span, so neighbouring rectangles meet without gaps.
std::pair<int, int> pixelSpan(double origin, double length) {
  // Both edges are floored, not the length. With slots of 500.5 around a 16 wide divider the spans
  // are 0 to 500, 500 to 516 and 516 to 1017: each starts where the last one ended.
  const int start = static_cast<int>(std::floor(origin));
  const int end = static_cast<int>(std::floor(origin + length));
  return {start, std::max(end - start, 0)};
}

Gtk::Allocation pixelRect(const TalvoAISplitRect& rect) {
  const auto [x, width] = pixelSpan(rect.x, rect.width);
  const auto [y, height] = pixelSpan(rect.y, rect.height);
  return Gtk::Allocation(x, y, width, height);
}

} // namespace

// One slot: its content framed to the slot and clipped, and for the second
// pane the control column at its bottom-trailing corner.
class TalvoAISplitView::Slot : public Gtk::Widget {
public:
  Slot(Gtk::Widget& content, Gtk::Widget* overlay)
      : Glib::ObjectBase("TalvoAISplitSlot"), content(content), overlay(overlay) {
    set_overflow(Gtk::Overflow::HIDDEN);
    content.set_parent(*this);
    // Added after the content, so it is drawn above it.
    if (overlay) overlay->set_parent(*this);
  }
  // GTK children must be unparented before their parent is finalized. The slot only refers to both
  // widgets and does not own them.
  ~Slot() override {
    if (overlay) overlay->unparent();
    content.unparent();
  }

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SizeRequestMode::CONSTANT_SIZE; }
  void measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override {
    // The split gives each slot its length; the content adapts or is cut.
    minimum = natural = 0;
    minimumBaseline = naturalBaseline = -1;
  }
  void size_allocate_vfunc(int width, int height, int) override {
    int minimum = 0, natural = 0, ignored = 0;
    // GTK warns when a child gets less than its minimum: allocate that and let the clip cut it.
    content.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
    // The height is measured for the width the content really gets, which matters for wrapping
    // text, so the width has to be settled first.
    const int contentWidth = std::max(width, minimum);
    content.measure(Gtk::Orientation::VERTICAL, contentWidth, minimum, natural, ignored, ignored);
    content.size_allocate(Gtk::Allocation(0, 0, contentWidth, std::max(height, minimum)), -1);
    if (!overlay) return;
    int overlayWidth = 0, overlayHeight = 0;
    overlay->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, overlayWidth, ignored, ignored);
    overlay->measure(Gtk::Orientation::VERTICAL, overlayWidth, minimum, overlayHeight, ignored, ignored);
    // Placed from the slot's own edges, not the content's, so the controls stay in the visible
    // corner when the content is larger than the slot and gets cut.
    overlay->size_allocate(Gtk::Allocation(width - overlayWidth - controlTrailingInset,
                                           height - overlayHeight - controlBottomInset, overlayWidth, overlayHeight),
                           -1);
  }

private:
  Gtk::Widget& content;
  Gtk::Widget* overlay;
};

// The band between the slots: a thin line with a handle, dragged with the
// pointer or moved with the arrow keys; for assistive technologies a
// focusable separator that tells the first slot's share.
class TalvoAISplitView::Divider : public Gtk::Widget {
public:
  explicit Divider(TalvoAISplitView& owner) : Glib::ObjectBase("TalvoAISplitDivider"), owner(owner) {
    set_name("ai.split.divider");
    add_css_class("ai-split-divider");
    property_accessible_role() = Gtk::Accessible::Role::SEPARATOR;
    set_focusable(true);
    set_focus_on_click(true);

    auto drag = Gtk::GestureDrag::create();
    // The handlers hold a plain pointer to the gesture. A RefPtr would make the gesture own itself
    // through its own signal, and it would never be freed.
    drag->signal_drag_begin().connect([this, gesture = drag.get()](double, double) {
      gesture->set_state(Gtk::EventSequenceState::CLAIMED);
      // alongSplit() measures the band's movement from here, so this has to be set before the
      // first update.
      beginOrigin = originInOwner();
      samples.clear();
      // A starting sample at offset zero lets even a drag with a single movement yield a velocity.
      samples.emplace_back(gesture->get_current_event_time(), 0.0);
    });
    drag->signal_drag_update().connect([this, gesture = drag.get()](double dx, double dy) {
      const double along = alongSplit(dx, dy);
      record(gesture->get_current_event_time(), along);
      // Written with this-> because the plain name would mean the constructor's parameter, which
      // the lambda does not capture.
      this->owner.dragDivider(along);
    });
    drag->signal_drag_end().connect([this, gesture = drag.get()](double dx, double dy) {
      const double along = alongSplit(dx, dy);
      const guint32 now = gesture->get_current_event_time();
      record(now, along);
      this->owner.endDividerDrag(along, releaseVelocity(now));
    });
    add_controller(drag);

    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType) {
          // Both pairs of arrows work on either axis: Left and Up shrink the first slot, Right and
          // Down grow it. Returning true keeps the arrow from also moving the focus; other keys
          // pass on.
          switch (key) {
          case GDK_KEY_Left:
          case GDK_KEY_Up:
          case GDK_KEY_KP_Left:
          case GDK_KEY_KP_Up: this->owner.stepDivider(-1); return true;
          case GDK_KEY_Right:
          case GDK_KEY_Down:
          case GDK_KEY_KP_Right:
          case GDK_KEY_KP_Down: this->owner.stepDivider(1); return true;
          default: return false;
          }
        },
        false);
    add_controller(keys);
  }

  void follow(const TalvoAISplitState& state, double shownFraction) {
    const bool sideBySide = state.axis == TalvoAISplitAxis::sideBySide;
    // The stored axis is empty at first, so the first call sets the cursor whatever the axis is.
    if (axis != state.axis) {
      axis = state.axis;
      set_cursor(sideBySide ? "col-resize" : "row-resize");
      queue_draw();
    }
    // A variadic call: the three values must be passed as double and the list must end with -1.
    // The orientation is that of the separator itself, so panes side by side have a vertical one.
    gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_VALUE_MIN,
                                   TalvoAISplitMetrics::minimumFraction, GTK_ACCESSIBLE_PROPERTY_VALUE_MAX,
                                   TalvoAISplitMetrics::maximumFraction, GTK_ACCESSIBLE_PROPERTY_VALUE_NOW,
                                   shownFraction, GTK_ACCESSIBLE_PROPERTY_ORIENTATION,
                                   sideBySide ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL, -1);
  }

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SizeRequestMode::CONSTANT_SIZE; }
  void measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override {
    // No size is requested, since the split allocates the band's thickness and length itself.
    minimum = natural = 0;
    minimumBaseline = naturalBaseline = -1;
  }
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override {
    const float width = static_cast<float>(get_width());
    const float height = static_cast<float>(get_height());
    if (width <= 0 || height <= 0) return;
    // The colour comes from the style sheet's rule for the divider; line, handle and focus ring
    // differ only in opacity.
    const Gdk::RGBA color = get_style_context()->get_color();
    auto tinted = [&color](double opacity) {
      return GdkRGBA{color.get_red(), color.get_green(), color.get_blue(),
                     static_cast<float>(color.get_alpha() * opacity)};
    };
    const bool sideBySide = axis == TalvoAISplitAxis::sideBySide;
    const GdkRGBA line = tinted(lineOpacity);
    const graphene_rect_t lineRect = sideBySide ? GRAPHENE_RECT_INIT((width - 1) / 2, 0, 1, height)
                                                : GRAPHENE_RECT_INIT(0, (height - 1) / 2, width, 1);
    gtk_snapshot_append_color(snapshot->gobj(), &line, &lineRect);
    // The handle's two measures trade places with the axis, so its orientation turns with the
    // band.
    const float handleWidth = static_cast<float>(sideBySide ? handleAlong : handleAcross);
    const float handleHeight = static_cast<float>(sideBySide ? handleAcross : handleAlong);
    const graphene_rect_t handleRect =
        GRAPHENE_RECT_INIT((width - handleWidth) / 2, (height - handleHeight) / 2, handleWidth, handleHeight);
    GskRoundedRect capsule;
    // Half the shorter side rounds the ends fully.
    const float radius = std::min(handleWidth, handleHeight) / 2;
    gsk_rounded_rect_init_from_rect(&capsule, &handleRect, radius);
    // Rounds the handle by clipping a plain rectangle. Each push needs its pop before the snapshot
    // ends.
    gtk_snapshot_push_rounded_clip(snapshot->gobj(), &capsule);
    const GdkRGBA handle = tinted(handleOpacity);
    gtk_snapshot_append_color(snapshot->gobj(), &handle, &handleRect);
    gtk_snapshot_pop(snapshot->gobj());
    if (has_visible_focus()) {
      const GdkRGBA ring = tinted(1.0);
      const float widths[4] = {2, 2, 2, 2};
      const GdkRGBA colors[4] = {ring, ring, ring, ring};
      gtk_snapshot_append_border(snapshot->gobj(), &capsule, widths, colors);
    }
  }

private:
  // The band moves with the pointer, and the gesture's offsets are in the band's own
  // coordinates: adding how far the band has moved gives the pointer's real travel.
  double alongSplit(double dx, double dy) const {
    const bool sideBySide = owner.state().axis == TalvoAISplitAxis::sideBySide;
    // If the band has already moved 20 and the gesture reports 10, the pointer has travelled 30.
    return (sideBySide ? dx : dy) + (originInOwner() - beginOrigin);
  }
  double originInOwner() const {
    graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0), inOwner = GRAPHENE_POINT_INIT(0, 0);
    // Fails when no transform links the two widgets; zero then stands for the position.
    if (!gtk_widget_compute_point(const_cast<GtkWidget*>(gobj()), const_cast<GtkWidget*>(owner.Gtk::Widget::gobj()),
                                  &origin, &inOwner))
      return 0;
    return owner.state().axis == TalvoAISplitAxis::sideBySide ? inOwner.x : inOwner.y;
  }
  void record(guint32 time, double along) {
    // Added before the trimming, which stops at two samples, so the newest and the one before it
    // remain however old the latter is.
    samples.emplace_back(time, along);
    while (samples.size() > 2 && time - samples.front().first > velocityWindowMilliseconds) samples.pop_front();
  }
  // Points per second over the last moments of the drag; a pointer that rested before release has none.
  double releaseVelocity(guint32 now) const {
    if (samples.size() < 2) return 0;
    const auto& [firstTime, firstOffset] = samples.front();
    const auto& [lastTime, lastOffset] = samples.back();
    // Equal times would divide by zero. The second test catches a rest: with movement at 40 ms and
    // release at 500 ms, those two samples remain, 460 ms apart, and the velocity is zero.
    if (lastTime <= firstTime || now - firstTime > 2 * velocityWindowMilliseconds) return 0;
    // Event times are in milliseconds: 30 points within 60 ms give 500 per second.
    return (lastOffset - firstOffset) * 1000.0 / static_cast<double>(lastTime - firstTime);
  }

  TalvoAISplitView& owner;
  std::optional<TalvoAISplitAxis> axis;
  // Event time and offset along the split, oldest first.
  std::deque<std::pair<guint32, double>> samples;
  double beginOrigin = 0;
};

// Order matters here: applyTexts() and stateChanged() both use the divider, and stateChanged()
// also the orientation icon, so they run last. Both pane widgets are taken by reference and have
// to outlive the slots that hold them.
TalvoAISplitView::TalvoAISplitView(TalvoAISplitViewInputs in, Gtk::Widget& primary, Gtk::Widget& secondary)
    : Glib::ObjectBase("TalvoAISplitView"), inputs(std::move(in)),
      state_(TalvoAISplitState::initial(inputs.initialAxis)) {
  installTalvoAISplitStyle();
  set_name("ai.split");
  add_css_class("ai-split");
  set_hexpand(true);
  set_vexpand(true);
  set_overflow(Gtk::Overflow::HIDDEN);

  orientation.set_name("ai.split.orientation");
  close.set_name("ai.split.close");
  for (Gtk::Button* button : {&orientation, &close}) {
    button->add_css_class("ai-split-control");
    button->set_size_request(controlSize, controlSize);
    button->set_halign(Gtk::Align::CENTER);
    controls.append(*button);
  }
  // Managed, so the button it is set on keeps it alive; the plain pointer is for stateChanged() to
  // swap the picture.
  orientationIcon = Gtk::make_managed<TalvoIcon>(TalvoIconAsset::splitScreenVertical, controlIconSize);
  orientation.set_child(*orientationIcon);
  close.set_child(*Gtk::make_managed<TalvoIcon>(TalvoIconAsset::close, controlIconSize));
  orientation.signal_clicked().connect([this] { toggleAxis(); });
  close.signal_clicked().connect([this] {
    // Copied to a local before the call, so the function outlives a call that destroys this view.
    if (auto closing = inputs.close) closing();
  });
  controls.set_name("ai.split.controls");
  setupOrientationGestures();

  // Bottom to top: the primary pane, the secondary pane with its controls, the divider.
  primarySlot = std::make_unique<Slot>(primary, nullptr);
  primarySlot->set_parent(*this);
  secondarySlot = std::make_unique<Slot>(secondary, &controls);
  secondarySlot->set_parent(*this);
  divider_ = std::make_unique<Divider>(*this);
  divider_->set_parent(*this);

  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  applyTexts();
  stateChanged();
}

// The language signal goes first, so applyTexts() cannot run on a view half taken down. The menu
// leaves its button while that button still exists, and the slots go before the controls member
// that the secondary slot has as a child.
TalvoAISplitView::~TalvoAISplitView() {
  languageConnection.reset();
  if (menu) menu->unparent();
  menu.reset();
  divider_->unparent();
  secondarySlot->unparent();
  primarySlot->unparent();
  divider_.reset();
  secondarySlot.reset();
  primarySlot.reset();
}

void TalvoAISplitView::setupOrientationGestures() {
  auto hold = Gtk::GestureLongPress::create();
  // The gesture takes a factor of the system's hold time, not a time, so dividing by that setting
  // cancels it out: 600 ms wanted with a setting of 400 gives 1.5. GTK keeps the factor between
  // 0.5 and 2. The setting is read once, when the view is built.
  hold->set_delay_factor(static_cast<double>(swapPressMilliseconds) / longPressMilliseconds(orientation));
  hold->signal_pressed().connect([this, gesture = hold.get()](double, double) {
    // The press is the swap's: the button's own click does not follow.
    gesture->set_state(Gtk::EventSequenceState::CLAIMED);
    swapPanes();
  });
  orientation.add_controller(hold);

  auto secondary = Gtk::GestureClick::create();
  secondary->set_button(GDK_BUTTON_SECONDARY);
  secondary->signal_pressed().connect([this, gesture = secondary.get()](int, double, double) {
    gesture->set_state(Gtk::EventSequenceState::CLAIMED);
    popupSwapMenu();
  });
  orientation.add_controller(secondary);

  auto keys = Gtk::EventControllerKey::create();
  keys->signal_key_pressed().connect(sigc::track_obj(
                                         [this](guint key, guint, Gdk::ModifierType modifiers) {
                                           // Looks at the Shift bit alone, so lock keys or other
                                           // modifiers held with it make no difference to
                                           // Shift+F10.
                                           const bool shift = (modifiers & Gdk::ModifierType::SHIFT_MASK) ==
                                                              Gdk::ModifierType::SHIFT_MASK;
                                           if (key != GDK_KEY_Menu && !(shift && key == GDK_KEY_F10)) return false;
                                           popupSwapMenu();
                                           return true;
                                         },
                                         *this),
                                     false);
  orientation.add_controller(keys);

  // The group's prefix and the action's name form "split.swap", which the menu item in
  // popupSwapMenu() uses; they have to change together. The menu finds the group on this view
  // because its parent button lies inside it.
  actions = Gio::SimpleActionGroup::create();
  actions->add_action("swap", [this] { swapPanes(); });
  insert_action_group("split", actions);
}

void TalvoAISplitView::popupSwapMenu() {
  // Created on first use and kept for later openings; the destructor allows for a menu that was
  // never opened.
  if (!menu) {
    menu = std::make_unique<Gtk::PopoverMenu>();
    menu->set_name("ai.split.swapMenu");
    menu->set_parent(orientation);
    menu->set_has_arrow(false);
  }
  // Rebuilt at each opening, so the item has the current language without a part in applyTexts().
  auto model = Gio::Menu::create();
  model->append(AppLanguage::localized("ai.split.swapPanes"), "split.swap");
  menu->set_menu_model(model);
  menu->popup();
}

// Runs at construction and again on each language change, so a text that is set once elsewhere
// would stay in the old language.
void TalvoAISplitView::applyTexts() {
  setAccessibleLabel(orientation, AppLanguage::localized("ai.split.toggleOrientation"));
  setAccessibleDescription(orientation, AppLanguage::localized("ai.split.swapHint"));
  palvik::setTooltip(orientation, AppLanguage::localized("ai.split.toggleOrientation") + "\n" +
                                      AppLanguage::localized("ai.split.swapHint"));
  setAccessibleLabel(close, AppLanguage::localized("common.close"));
  palvik::setTooltip(close, AppLanguage::localized("common.close"));
  setAccessibleLabel(*divider_, AppLanguage::localized("ai.split.resize"));
}

void TalvoAISplitView::toggleAxis() {
  state_.toggleAxis();
  stateChanged();
}

void TalvoAISplitView::swapPanes() {
  state_.swap();
  stateChanged();
}

void TalvoAISplitView::stepDivider(int direction) {
  state_.step(direction);
  stateChanged();
}

// The translation is the whole travel since the drag began, not the step since the last update,
// and it replaces the previous one. The stored fraction stays as it was until the drag ends.
void TalvoAISplitView::dragDivider(double translation) {
  state_.dragChanged(translation);
  stateChanged();
}

void TalvoAISplitView::endDividerDrag(double translation, double releaseVelocity) {
  // With a length of 1000, a share of 0.5, a travel of 100 and a velocity of 400, the predicted
  // travel is 100 + 400 * 0.15 = 160 and the share becomes 0.66.
  state_.dragEnded(translation, predictedSplitTranslation(translation, releaseVelocity), lengthAlongSplit());
  stateChanged();
}

// Has to follow every change of state_, or the picture, the value told to assistive technologies
// and the layout fall behind. Allocation alone is queued, because the split's size request does
// not depend on its state.
void TalvoAISplitView::stateChanged() {
  orientationIcon->setAsset(state_.axis == TalvoAISplitAxis::sideBySide ? TalvoIconAsset::splitScreenVertical
                                                                        : TalvoIconAsset::splitScreen);
  divider_->follow(state_, effectiveSplitFraction(state_.splitFraction, state_.dragTranslation, lengthAlongSplit()));
  queue_allocate();
}

// Has to agree with the length that size_allocate_vfunc() lays out, so the divider keeps up with
// the pointer. Stacked in a height of 600 with a bottom inset of 40, it is 560.
double TalvoAISplitView::lengthAlongSplit() const {
  // The axis may have turned since the last layout.
  return state_.axis == TalvoAISplitAxis::sideBySide ? get_width() : std::max(get_height() - inputs.bottomInset, 0.0);
}

Gtk::SizeRequestMode TalvoAISplitView::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

void TalvoAISplitView::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimumBaseline,
                                     int& naturalBaseline) const {
  // The split takes the area it is given.
  minimum = natural = 0;
  minimumBaseline = naturalBaseline = -1;
}

void TalvoAISplitView::size_allocate_vfunc(int width, int height, int) {
  // The inset is kept free below the panes on either axis; the width is never reduced.
  const double paneHeight = std::max(height - inputs.bottomInset, 0.0);
  frames_ = talvoAISplitFrames(state_.axis, width, paneHeight, state_.splitFraction, state_.dragTranslation);
  // A swap only changes which slot gets which rectangle. Neither pane gets a new parent, the
  // controls stay with the secondary pane, and the fraction belongs to the first place, not to a
  // pane.
  Slot& first = state_.isSwapped ? *secondarySlot : *primarySlot;
  Slot& second = state_.isSwapped ? *primarySlot : *secondarySlot;
  for (auto [slot, rect] : {std::pair{&first, frames_.first}, std::pair{&second, frames_.second}}) {
    const auto allocation = pixelRect(rect);
    // A slot of no length shows nothing at all.
    slot->set_child_visible(allocation.get_width() > 0 && allocation.get_height() > 0);
    slot->size_allocate(allocation, -1);
  }
  divider_->size_allocate(pixelRect(frames_.divider), -1);
}
