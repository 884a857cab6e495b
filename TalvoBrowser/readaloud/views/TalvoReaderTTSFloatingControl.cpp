/*
 * Shows a small pill of three buttons over an area and keeps its icons, texts and place in step
 * with the speech controller and the drag. The layer owns the pill directly as a child and
 * allocates it itself. A drag only changes the drag state and queues an allocation; the next
 * allocation turns that state, the insets and the place into a position, and the pointer test
 * works out the same position again. Button clicks pass through one check that can hold them back
 * after a drag. Controller and animation setting changes lead to one refresh, which swaps the play
 * icon and starts or stops the turning.
 */
#include "readaloud/views/TalvoReaderTTSFloatingControl.h"

#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"
#include "readaloud/views/ReaderTTSStyle.h"

namespace readaloud {

namespace {

// Seconds between the Unix epoch and 1 January 2001, where the icon's turn is counted from.
constexpr double referenceDateOffset = 978307200;
constexpr double microsecondsPerSecond = 1e6;
// Buttons take presses this far outside their frame.
constexpr int buttonSlop = 5;

// With no default settings object, animations count as enabled.
bool animationsEnabled() {
  auto settings = Gtk::Settings::get_default();
  return !settings || settings->property_gtk_enable_animations().get_value();
}

} // namespace

// The menu icon, turned about its centre by the clock's angle.
class TalvoReaderTTSFloatingControl::TurningIcon : public Gtk::Widget {
public:
  TurningIcon() { icon.set_parent(*this); }
  // GTK expects a widget to let go of its children before it is finalized, and the icon is a
  // member, not a child that a container would drop.
  ~TurningIcon() override { icon.unparent(); }
  double angle = 0;

protected:
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override {
    icon.measure(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
  }
  void size_allocate_vfunc(int width, int height, int) override { icon.size_allocate({0, 0, width, height}, -1); }
  // The transforms apply to the icon in reverse order: its centre moves to the origin, it turns,
  // then it moves back. In a 34 by 34 widget at 90 degrees the corner (0, 0) becomes (-17, -17),
  // then (17, -17), then (34, 0). Without save and restore the turn would leak into later drawing.
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override {
    const float cx = get_width() / 2.f, cy = get_height() / 2.f;
    graphene_point_t centre = GRAPHENE_POINT_INIT(cx, cy), back = GRAPHENE_POINT_INIT(-cx, -cy);
    gtk_snapshot_save(snapshot->gobj());
    gtk_snapshot_translate(snapshot->gobj(), &centre);
    gtk_snapshot_rotate(snapshot->gobj(), static_cast<float>(angle));
    gtk_snapshot_translate(snapshot->gobj(), &back);
    snapshot_child(icon, snapshot);
    gtk_snapshot_restore(snapshot->gobj());
  }

private:
  TalvoIcon icon{TalvoIconAsset::circleMenu, menuIconSize};
};

TalvoReaderTTSFloatingControl::TalvoReaderTTSFloatingControl(TalvoReaderTTSFloatingControlInputs in)
    : inputs(std::move(in)), menuIcon(std::make_unique<TurningIcon>()) {
  installReaderTTSStyle();
  set_name("reader.tts.floatingControlLayer");
  set_hexpand(true);
  set_vexpand(true);
  pill.set_name("reader.tts.floatingControl");
  pill.add_css_class("tts-floating-pill");
  pill.set_parent(*this);

  struct Place {
    Gtk::Button& button;
    Gtk::Widget& icon;
    const char* name;
    const char* style;
  };
  // Each Place holds references, so copying it in the loop still sets up the member widgets
  // themselves.
  for (auto [button, icon, name, style] :
       {Place{menu, *menuIcon, "reader.tts.openMenu", "tts-floating-menu"},
        Place{playPause, playIcon, "reader.tts.floatingPlayPause", "tts-floating-play"},
        Place{stopButton_, stopIcon, "reader.tts.stop", "tts-floating-stop"}}) {
    button.set_name(name);
    button.add_css_class(style);
    button.set_child(icon);
    button.set_size_request(buttonSize, buttonSize);
    button.set_valign(Gtk::Align::CENTER);
    button.set_focus_on_click(false);
  }
  menuIcon->set_size_request(menuIconSize, menuIconSize);
  // The two spaces share the width the buttons leave. With the default 132 pill and three 34
  // buttons that is 30, so 15 each before any style padding.
  leadingSpace.set_hexpand(true);
  trailingSpace.set_hexpand(true);
  pill.append(menu);
  pill.append(leadingSpace);
  pill.append(playPause);
  pill.append(trailingSpace);
  pill.append(stopButton_);
  menu.signal_clicked().connect([this] { performUnlessSuppressed(inputs.open); });
  playPause.signal_clicked().connect([this] { performUnlessSuppressed([this] { inputs.controller.togglePause(); }); });
  stopButton_.signal_clicked().connect([this] { performUnlessSuppressed(inputs.stop); });

  // The drag sees every press on the pill, the buttons' too, and lets the buttons have them. It sits on
  // the layer, which does not move with the pill, so its translation is the pointer's.
  drag = Gtk::GestureDrag::create();
  drag->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  drag->signal_drag_update().connect([this](double dx, double dy) { dragMoved(dx, dy); });
  drag->signal_drag_end().connect([this](double dx, double dy) { dragEnded(dx, dy); });
  add_controller(drag);

  controllerConnection = inputs.controller.events().changed.connect([this] { refresh(); });
  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  applyTexts();
  if (auto settings = Gtk::Settings::get_default())
    animationsConnection = settings->property_gtk_enable_animations().signal_changed().connect([this] { refresh(); });
  // shownSpeaking is still empty here and differs from both true and false, so this first call
  // sets the play icon even when nothing is being spoken, and starts the turning if speech already
  // runs.
  refresh();
}

// The tick and the connections call back into this object, so they end before the pill is taken
// apart.
TalvoReaderTTSFloatingControl::~TalvoReaderTTSFloatingControl() {
  if (turnTick) remove_tick_callback(turnTick);
  controllerConnection.reset();
  languageConnection.reset();
  animationsConnection.reset();
  pill.unparent();
}

// The drag and the click check both take their time from here, so they must stay on the same
// clock. The icon's angle uses wall-clock time instead.
double TalvoReaderTTSFloatingControl::now() const {
  return inputs.clock ? inputs.clock() : g_get_monotonic_time() / microsecondsPerSecond;
}

void TalvoReaderTTSFloatingControl::performUnlessSuppressed(const std::function<void()>& action) {
  // An empty open or stop function makes the click do nothing.
  if (action && state.allowsActions(now())) action();
}

ReaderTTSArea TalvoReaderTTSFloatingControl::area() const {
  return {{static_cast<double>(get_width()), static_cast<double>(get_height())}, inputs.insets};
}

ReaderTTSPoint TalvoReaderTTSFloatingControl::pillCenter() const {
  return TalvoReaderTTSFloatingGeometry::resolvedPosition(state.position, area(), inputs.pillSize, inputs.place);
}

void TalvoReaderTTSFloatingControl::dragMoved(double dx, double dy) {
  state.dragMoved(dx, dy, now(), area(), inputs.pillSize, inputs.place);
  // The layer's own size does not change, so a new allocation is enough to move the pill.
  queue_allocate();
}

void TalvoReaderTTSFloatingControl::dragEnded(double dx, double dy) {
  state.dragEnded(dx, dy, now(), area(), inputs.pillSize, inputs.place);
  queue_allocate();
}

void TalvoReaderTTSFloatingControl::resetPlace() {
  state = {};
  queue_allocate();
}

void TalvoReaderTTSFloatingControl::setInsets(ReaderTTSInsets insets) {
  if (insets == inputs.insets) return;
  inputs.insets = insets;
  queue_allocate();
}

void TalvoReaderTTSFloatingControl::setPlace(TalvoReaderTTSFloatingPlace place) {
  if (place == inputs.place) return;
  inputs.place = place;
  queue_allocate();
}

void TalvoReaderTTSFloatingControl::refresh() {
  const bool speaking = inputs.controller.isSpeaking();
  if (shownSpeaking != speaking) {
    shownSpeaking = speaking;
    playIcon.setAsset(speaking ? TalvoIconAsset::pause : TalvoIconAsset::play);
    applyTexts();
  }
  // The tick runs on every frame while it is installed, so it is there only while speech runs and
  // animations are on. When it is removed the icon keeps its last angle.
  const bool turns = speaking && animationsEnabled();
  if (turns && !turnTick) {
    turnTick = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
      // The angle comes from the time, not from a running sum, so dropped frames do not slow the
      // turn. At Unix time 978307260 the value passed in is 60.
      menuIcon->angle = TalvoReaderTTSFloatingGeometry::rotationDegrees(g_get_real_time() / microsecondsPerSecond -
                                                                        referenceDateOffset);
      menuIcon->queue_draw();
      return true;
    });
  } else if (!turns && turnTick) {
    remove_tick_callback(turnTick);
    turnTick = 0;
  }
}

void TalvoReaderTTSFloatingControl::applyTexts() {
  // Read from the controller, not from shownSpeaking, which is still empty when the constructor
  // first calls this.
  const bool speaking = inputs.controller.isSpeaking();
  setAccessibleLabel(menu, AppLanguage::localized("reader.tts.openMenu"));
  setAccessibleDescription(menu, AppLanguage::localized(speaking ? "reader.tts.rotating" : "reader.tts.stopped"));
  palvik::setTooltip(menu, AppLanguage::localized("reader.tts.openMenu"));
  const auto playKey = speaking ? "reader.tts.pause" : "reader.tts.resume";
  setAccessibleLabel(playPause, AppLanguage::localized(playKey));
  palvik::setTooltip(playPause, AppLanguage::localized(playKey));
  setAccessibleLabel(stopButton_, AppLanguage::localized("reader.tts.stop"));
  palvik::setTooltip(stopButton_, AppLanguage::localized("reader.tts.stop"));
}

void TalvoReaderTTSFloatingControl::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural,
                                                  int& minimumBaseline, int& naturalBaseline) const {
  // Asking for no room lets the layer accept any size; the expand flags make it fill its area. The
  // -1 values mean no baseline.
  minimum = natural = 0;
  minimumBaseline = naturalBaseline = -1;
}

void TalvoReaderTTSFloatingControl::size_allocate_vfunc(int width, int height, int) {
  const auto centre = TalvoReaderTTSFloatingGeometry::resolvedPosition(
      state.position, {{static_cast<double>(width), static_cast<double>(height)}, inputs.insets}, inputs.pillSize,
      inputs.place);
  // The centre becomes a top left corner rounded to whole pixels. A centre of (200.4, 100) with a
  // 132 by 48 pill gives 134.4 and 76, so the pill sits at (134, 76).
  pill.size_allocate(Gdk::Rectangle(static_cast<int>(std::lround(centre.x - inputs.pillSize.width / 2)),
                                    static_cast<int>(std::lround(centre.y - inputs.pillSize.height / 2)),
                                    static_cast<int>(inputs.pillSize.width), static_cast<int>(inputs.pillSize.height)),
                     -1);
}

bool TalvoReaderTTSFloatingControl::contains_vfunc(double x, double y) const {
  // Only the pill (with the buttons' slop) takes the pointer; the page under the rest keeps it.
  const auto centre = pillCenter();
  // For a 132 by 48 pill this gives 71 and 29. With the centre at x = 200, a point at 271 is still
  // inside and one at 272 is not.
  const double halfWidth = inputs.pillSize.width / 2 + buttonSlop, halfHeight = inputs.pillSize.height / 2 + buttonSlop;
  return std::abs(x - centre.x) <= halfWidth && std::abs(y - centre.y) <= halfHeight;
}

} // namespace readaloud
