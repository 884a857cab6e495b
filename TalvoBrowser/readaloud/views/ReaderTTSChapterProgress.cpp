/*
 * Shows a chapter position and turns pointer and key input into seek requests. The owner's value
 * comes in through update(); input goes out through the seek callback and leaves the stored
 * progress alone, so the bar moves for good only when the owner reports back. During a drag a
 * separate optional value takes part in what is displayed. Changes of value, drag or language end
 * in refreshPill(), which requests the new layout and drawing.
 */
#include "readaloud/views/ReaderTTSChapterProgress.h"

#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "readaloud/views/ReaderTTSProgressText.h"

#include <algorithm>

namespace readaloud {

namespace {
constexpr float trackOpacity = 0.18f;
constexpr float fillOpacity = 0.78f;
constexpr double shrunkenFontScale = 0.78;
} // namespace

ReaderTTSChapterProgress::ReaderTTSChapterProgress(std::function<void(double)> seekAction, double width)
    : seek(std::move(seekAction)), labelWidth(width) {
  set_name("reader.tts.chapterProgress");
  add_css_class("tts-progress");
  set_focusable(true);
  set_hexpand(true);
  pill.add_css_class("tts-progress-pill");
  pill.set_ellipsize(Pango::EllipsizeMode::END);
  // Pointer events pass through the pill to the bar, so a press on the pill starts a drag as well.
  pill.set_can_target(false);
  pill.set_parent(*this);

  gesture = Gtk::GestureDrag::create();
  gesture->set_button(GDK_BUTTON_PRIMARY);
  // The gesture reports its begin as a position but later events as offsets from it, so the start
  // is kept: a press at 40 and an offset of 25 mean 65.
  gesture->signal_drag_begin().connect([this](double x, double) {
    dragStartX = x;
    dragTo(x);
  });
  gesture->signal_drag_update().connect([this](double dx, double) { dragTo(dragStartX + dx); });
  gesture->signal_drag_end().connect([this](double dx, double) { endDragAt(dragStartX + dx); });
  add_controller(gesture);

  auto keys = Gtk::EventControllerKey::create();
  // Connected ahead of the default handler. Returning true consumes the arrow key, which would
  // otherwise move the keyboard focus.
  keys->signal_key_pressed().connect(
      [this](guint key, guint, Gdk::ModifierType) {
        if (key == GDK_KEY_Left || key == GDK_KEY_KP_Left) return step(-1), true;
        if (key == GDK_KEY_Right || key == GDK_KEY_KP_Right) return step(1), true;
        return false;
      },
      false);
  add_controller(keys);
  languageConnection = AppLanguage::signalChanged().connect([this] { refreshPill(); });
  refreshPill();
}

ReaderTTSChapterProgress::~ReaderTTSChapterProgress() {
  // Cut before the pill is detached, so that a language change cannot reach refreshPill() during
  // destruction. The pill was parented by hand and must be unparented by hand.
  languageConnection.reset();
  pill.unparent();
}

void ReaderTTSChapterProgress::update(double value, const std::string& text) {
  if (value == progress && text == progressText) return;
  progress = value;
  progressText = text;
  refreshPill();
}

double ReaderTTSChapterProgress::displayed() const { return displayedProgress(progress, drag); }

std::string ReaderTTSChapterProgress::pillText() const { return timeLabelText(progressText, drag, displayed()); }

void ReaderTTSChapterProgress::dragTo(double x) {
  drag = fractionAt(x, get_width());
  refreshPill();
}

void ReaderTTSChapterProgress::endDragAt(double x) {
  const double fraction = fractionAt(x, get_width());
  // The preview ends before the seek, so an update() made from inside the callback already shows
  // the owner's value.
  drag.reset();
  refreshPill();
  if (seek) seek(fraction);
}

void ReaderTTSChapterProgress::step(int direction) {
  if (!seek || direction == 0) return;
  // Steps start from the reported progress, not from a drag preview, and stop at the ends: 0.98
  // goes right to 1.0, and 0.02 goes left to 0.
  seek(direction > 0 ? std::min(progress + keyStep, 1.0) : std::max(progress - keyStep, 0.0));
}

void ReaderTTSChapterProgress::refreshPill() {
  const auto text = pillText();
  // A text wider than the pill shrinks to about four fifths before it is cut.
  int textWidth = 0, textHeight = 0;
  // Measured on a fresh layout without the label's attributes, so an earlier shrink does not
  // distort the width.
  pill.create_pango_layout(text)->get_pixel_size(textWidth, textHeight);
  // With a label width of 100, a text 110 wide is scaled to about 0.91; one 200 wide would need
  // 0.5, gets 0.78 and is ellipsized.
  const double scale = textWidth > labelWidth ? std::max(labelWidth / textWidth, shrunkenFontScale) : 1.0;
  Pango::AttrList attributes;
  if (scale < 1.0) {
    auto attribute = Pango::Attribute::create_attr_scale(scale);
    attributes.insert(attribute);
  }
  // Set even when the list is empty, which removes the scale left by a longer text.
  pill.set_attributes(attributes);
  pill.set_text(text);
  setAccessibleLabel(*this, AppLanguage::localized("reader.tts.progress"));
  // The value people hear is the controller's, also while a drag previews another.
  setAccessibleDescription(*this, progressText);
  // The pill's offset depends on the progress, so it needs a new allocation although the bar's own
  // size is unchanged.
  queue_allocate();
  queue_draw();
}

void ReaderTTSChapterProgress::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                                             int& minimumBaseline, int& naturalBaseline) const {
  minimumBaseline = naturalBaseline = -1;
  if (orientation == Gtk::Orientation::VERTICAL) {
    minimum = natural = barHeight;
    return;
  }
  minimum = 0;
  natural = static_cast<int>(labelWidth);
}

void ReaderTTSChapterProgress::size_allocate_vfunc(int width, int, int) {
  const auto geometry = progressGeometry(displayed(), width, labelWidth);
  pill.size_allocate(Gdk::Rectangle(static_cast<int>(geometry.pillOffset), 0, static_cast<int>(labelWidth), pillHeight),
                     -1);
}

void ReaderTTSChapterProgress::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  const double width = get_width();
  const auto geometry = progressGeometry(displayed(), width, labelWidth);
  // The track is centred on the pill, not on the bar: (26 - 3) / 2 puts it 11.5 below the top. The
  // rest of the bar's height lies below and still takes presses.
  const float top = static_cast<float>((pillHeight - trackThickness) / 2);
  const float radius = static_cast<float>(trackThickness / 2);
  auto capsule = [&](double length, float opacity) {
    if (length <= 0) return;
    graphene_rect_t rect = GRAPHENE_RECT_INIT(0.f, top, static_cast<float>(length), static_cast<float>(trackThickness));
    GskRoundedRect rounded;
    gsk_rounded_rect_init_from_rect(&rounded, &rect, radius);
    GdkRGBA white{1, 1, 1, opacity};
    gtk_snapshot_push_rounded_clip(snapshot->gobj(), &rounded);
    gtk_snapshot_append_color(snapshot->gobj(), &white, &rect);
    gtk_snapshot_pop(snapshot->gobj());
  };
  capsule(width, trackOpacity);
  capsule(geometry.fillWidth, fillOpacity);
  // The child is drawn last, over track and fill; a widget with its own snapshot has to draw its
  // children itself.
  snapshot_child(pill, snapshot);
}

} // namespace readaloud
