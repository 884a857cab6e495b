/*
 * Builds and draws a modal picker as a custom GTK widget: a dimmed backdrop over its whole area
 * and one panel holding a title, a row of mode cards and a close button. The constructor runs
 * build, applyTexts and applySelection in that order, because the last two write through the
 * pointer arrays that build fills. A click on a card only reports its mode; the highlight moves
 * when setMode stores a mode and applySelection runs again. Allocation keeps the panel's rectangle
 * in panelArea, which released later uses to tell a press beside the panel from one on it.
 */
#include "panels/TalvoOrientationView.h"

#include <algorithm>
#include <cmath>

#include "app/compat/TextSize.h"
#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "palvik/ColorSchemeMonitor.h"
#include "palvik/PalvikStyle.h"
#include "palvik/TalvoPalette.h"
#include "palvik/Tooltip.h"
#include "panels/PanelsStyle.h"

namespace {

constexpr double wideSideInset = 160;
constexpr double narrowSideInset = 24;
constexpr double wideTopInset = 38;
constexpr double narrowTopInset = 174;
constexpr double lightBackdrop = 0.48;
constexpr double darkBackdrop = 0.72;
constexpr int contentInset = 24;
constexpr int cardRowTop = 22;
constexpr int closeInset = 14;
constexpr int iconSide = 36;
constexpr int ringSide = 18;
constexpr double selectedRingWidth = 5;
constexpr double ringWidth = 2;
// The panel's shadow reaches this far beyond it.
constexpr int shadowRoom = 26;

// Sizes in pt, so they grow with the desktop's text scaling.
const char* css = R"css(
.talvo-orientation-panel { background-color: @talvo_panel; border-radius: 28px;
  box-shadow: inset 0 0 0 0.8px alpha(@talvo_panelBorder, 0.65), 0 7px 18px rgba(0, 0, 0, 0.28); }
.talvo-orientation-title { font-size: 15pt; font-weight: bold; color: @talvo_text; }
button.talvo-orientation-card { background: @talvo_control; background-image: none; border: none; box-shadow: none;
  border-radius: 18px; padding: 0 6px; min-height: 112px; color: @talvo_text; }
button.talvo-orientation-card.talvo-orientation-selected { color: @talvo_accent;
  box-shadow: 0 0 8px rgba(232, 93, 63, 0.1); }
.talvo-orientation-card-title { font-size: 11.25pt; }
.talvo-orientation-ring { color: @talvo_mutedText; }
.talvo-orientation-selected .talvo-orientation-ring { color: @talvo_accent; }
button.talvo-orientation-close { background: @talvo_control; background-image: none; border: none; border-radius: 50%;
  min-width: 42px; min-height: 42px; padding: 0; color: @talvo_text; box-shadow: 0 2px 8px rgba(0, 0, 0, 0.18); }
)css";

// The switch has no default, so a compiler can warn when a mode is added without a key. The return
// after it serves values outside the listed modes.
const char* titleKey(ScreenOrientationMode mode) {
  switch (mode) {
  case ScreenOrientationMode::automatic: return "orientation.auto";
  case ScreenOrientationMode::portrait: return "orientation.portrait";
  case ScreenOrientationMode::landscape: return "orientation.landscape";
  }
  return "";
}

TalvoIconAsset iconOf(ScreenOrientationMode mode) {
  switch (mode) {
  case ScreenOrientationMode::automatic: return TalvoIconAsset::orientationAuto;
  case ScreenOrientationMode::portrait: return TalvoIconAsset::orientationPortrait;
  case ScreenOrientationMode::landscape: return TalvoIconAsset::orientationLandscape;
  }
  return TalvoIconAsset::orientation;
}

// The selection ring: a circle stroked in the CSS colour, thick on the selected card.
class SelectionRing : public Gtk::Widget {
public:
  // Glib::ObjectBase is a virtual base, so the most derived class has to pass the type name
  // itself.
  SelectionRing() : Glib::ObjectBase("TalvoOrientationRing") {
    add_css_class("talvo-orientation-ring");
    set_size_request(ringSide, ringSide);
    set_halign(Gtk::Align::CENTER);
  }
  void setSelected(bool selected) {
    isSelected = selected;
    queue_draw();
  }

protected:
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override {
    // The colour comes from the CSS rules for the ring, which differ inside a selected card, so
    // only the line width has to be chosen here.
    const auto colour = get_style_context()->get_color();
    const double width = isSelected ? selectedRingWidth : ringWidth;
    const float reach = static_cast<float>(selectedRingWidth);
    // The drawing area is wider than the widget because the stroke runs along the circle's edge.
    // For an 18 px ring the box goes from -5 to 23, while the 5 px stroke reaches from -2.5 to
    // 20.5; with the widget's own bounds it would be cut off.
    const graphene_rect_t box = GRAPHENE_RECT_INIT(-reach, -reach, static_cast<float>(get_width()) + 2 * reach,
                                                   static_cast<float>(get_height()) + 2 * reach);
    auto cairo = snapshot->append_cairo(&box);
    const double side = std::min(get_width(), get_height());
    // A line centred on the circle's edge: a thick one reaches beyond the frame.
    cairo->arc(get_width() / 2.0, get_height() / 2.0, side / 2.0, 0, 2 * M_PI);
    cairo->set_line_width(width);
    cairo->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), colour.get_alpha());
    cairo->stroke();
  }

private:
  bool isSelected = false;
};

} // namespace

OrientationPanelFrame OrientationPanelFrame::of(double spaceWidth, double spaceHeight) {
  OrientationPanelFrame frame;
  // The comparison is strict, so a square space counts as narrow.
  frame.isWide = spaceHeight < spaceWidth;
  frame.sideInset = frame.isWide ? wideSideInset : narrowSideInset;
  frame.topInset = frame.isWide ? wideTopInset : narrowTopInset;
  // The insets come off both sides before the limits apply. A space of 1000 by 600 gives 1000 -
  // 320 = 680; 1400 by 800 gives 1080, cut to 720; 300 by 200 gives -20, raised to 0.
  frame.width = std::clamp(spaceWidth - 2 * frame.sideInset, 0.0, maximumWidth);
  return frame;
}

TalvoOrientationView::TalvoOrientationView(ScreenOrientationMode mode,
                                           std::function<void(ScreenOrientationMode)> selectMode,
                                           std::function<void()> dismissPicker)
    : Glib::ObjectBase("TalvoOrientationView"), current(mode), select(std::move(selectMode)),
      dismiss(std::move(dismissPicker)) {
  installPanelsStyle();
  palvik::installDisplayStyle("orientation-picker", Gdk::Display::get_default(), css);
  set_name("orientation.picker");
  set_hexpand(true);
  set_vexpand(true);
  build();
  applyTexts();
  applySelection();
}

// The panel was attached with set_parent, and GTK expects such a child to be detached before its
// parent is finalised.
TalvoOrientationView::~TalvoOrientationView() { panelBox.unparent(); }

void TalvoOrientationView::build() {
  panelBox.add_css_class("talvo-orientation-panel");
  panelBox.add_css_class("talvo-panels-fade");
  panelBox.set_name("orientation.panel");
  setAccessibleModal(panelBox, true);
  content.set_margin(contentInset);

  const double scale = currentTextScale();
  title.add_css_class("talvo-orientation-title");
  title.set_justify(Gtk::Justification::CENTER);
  title.set_ellipsize(Pango::EllipsizeMode::END);
  // The requested height follows the text scale but has a floor: scale 1 gives 20 * 1.3 = 26,
  // scale 1.5 gives 39, and a scale below 1 stays at 26. The scale is read once, while building.
  title.set_size_request(-1, static_cast<int>(std::lround(std::max(titleFontSize * scale * 1.3, 26.0))));
  content.append(title);

  cardRow.set_homogeneous(true);
  cardRow.set_margin_top(cardRowTop);
  for (ScreenOrientationMode mode : allScreenOrientationModes) {
    // The enum value is the index into cards, cardTitles and rings, so the modes must have the
    // values 0 to 2 to fit these three-element arrays.
    const auto index = static_cast<std::size_t>(mode);
    // Managed widgets belong to the container they are added to; the arrays keep plain pointers,
    // which are valid only while cardRow holds the cards.
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->add_css_class("talvo-orientation-card");
    button->set_name(std::string("orientation.card.") + std::string(toRaw(mode)));
    button->set_hexpand(true);
    button->set_size_request(-1, static_cast<int>(cardHeight));
    auto* stack = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    stack->set_valign(Gtk::Align::CENTER);
    auto* icon = Gtk::make_managed<TalvoIcon>(iconOf(mode), iconSide);
    icon->set_halign(Gtk::Align::CENTER);
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->add_css_class("talvo-orientation-card-title");
    label->set_single_line_mode(true);
    label->set_ellipsize(Pango::EllipsizeMode::END);
    label->set_size_request(-1, static_cast<int>(std::lround(std::max(choiceFontSize * scale * 1.4, 21.0))));
    auto* ring = Gtk::make_managed<SelectionRing>();
    stack->append(*icon);
    stack->append(*label);
    stack->append(*ring);
    button->set_child(*stack);
    // The mode is captured by value because the loop variable is gone by the time of a click.
    button->signal_clicked().connect([this, mode] {
      if (select) select(mode);
    });
    cardRow.append(*button);
    cards[index] = button;
    cardTitles[index] = label;
    rings[index] = ring;
  }
  content.append(cardRow);
  panelBox.set_child(content);

  close.add_css_class("talvo-orientation-close");
  close.set_name("orientation.close");
  close.set_halign(Gtk::Align::END);
  close.set_valign(Gtk::Align::START);
  close.set_margin(closeInset);
  closeIcon.set_halign(Gtk::Align::CENTER);
  closeIcon.set_valign(Gtk::Align::CENTER);
  close.set_child(closeIcon);
  close.signal_clicked().connect([this] {
    if (dismiss) dismiss();
  });
  // An overlay takes its size from its main child, so the close button floats over the content's
  // top right corner without making the panel larger.
  panelBox.add_overlay(close);
  // Being parented directly, the panel gets no layout from a container: this class has to measure,
  // allocate and snapshot it itself.
  panelBox.set_parent(*this);

  // A press beside the panel closes it; one on the panel outside its buttons does nothing.
  auto click = Gtk::GestureClick::create();
  click->signal_released().connect([this](int, double x, double y) { released(x, y); });
  add_controller(click);
}

// Neither callback is called from here, so an owner can call this from within select without
// starting a loop.
void TalvoOrientationView::setMode(ScreenOrientationMode mode) {
  current = mode;
  applySelection();
}

// Reads the CSS class and not the stored mode, so it reports what the card shows. The checked at
// throws for a value beyond the array.
bool TalvoOrientationView::isCardSelected(ScreenOrientationMode mode) const {
  return cards.at(static_cast<std::size_t>(mode))->has_css_class("talvo-orientation-selected");
}

// Asked again on each snapshot, so a redraw is enough to pick up a changed colour scheme.
double TalvoOrientationView::backdropOpacity() const {
  return palvik::ColorSchemeMonitor::shared().current() == palvik::ColorScheme::dark ? darkBackdrop : lightBackdrop;
}

// Also handed to followers as a callback, so it must stay repeatable: it only overwrites texts and
// adds no widgets or handlers.
void TalvoOrientationView::applyTexts() {
  title.set_text(AppLanguage::localized("menu.orientation"));
  for (ScreenOrientationMode mode : allScreenOrientationModes) {
    const auto index = static_cast<std::size_t>(mode);
    const auto text = AppLanguage::localized(titleKey(mode));
    cardTitles[index]->set_text(text);
    setAccessibleLabel(*cards[index], text);
  }
  setAccessibleLabel(close, AppLanguage::localized("orientation.close"));
  palvik::setTooltip(close, AppLanguage::localized("orientation.close"));
}

// Visits each card, not just the new one, so that the former choice loses its class, thick ring
// and accessible state in the same pass.
void TalvoOrientationView::applySelection() {
  for (ScreenOrientationMode mode : allScreenOrientationModes) {
    const auto index = static_cast<std::size_t>(mode);
    const bool selected = mode == current;
    if (selected)
      cards[index]->add_css_class("talvo-orientation-selected");
    else
      cards[index]->remove_css_class("talvo-orientation-selected");
    // The cast holds because build puts nothing but SelectionRing objects into rings; the header
    // can only name them as Gtk::Widget, since their class is local to this file.
    static_cast<SelectionRing*>(rings[index])->setSelected(selected);
    setAccessibleSelected(*cards[index], selected);
  }
}

void TalvoOrientationView::released(double x, double y) {
  // The point and panelArea are both in this widget's coordinates. The far edges are exclusive: a
  // panel at x 160 with width 680 covers 160 up to, but not including, 840.
  const bool onPanel = x >= panelArea.get_x() && x < panelArea.get_x() + panelArea.get_width() &&
                       y >= panelArea.get_y() && y < panelArea.get_y() + panelArea.get_height();
  if (!onPanel && dismiss) dismiss();
}

Gtk::SizeRequestMode TalvoOrientationView::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

// A minimum of 0 keeps the picker from forcing its window to grow. The natural size adds the
// shadow's room on both sides, so a panel minimum of 300 gives 352. A baseline of -1 means there
// is none.
void TalvoOrientationView::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                                         int& minimumBaseline, int& naturalBaseline) const {
  int panelMinimum = 0, ignored = 0;
  panelBox.measure(orientation, -1, panelMinimum, ignored, ignored, ignored);
  minimum = 0;
  natural = panelMinimum + 2 * shadowRoom;
  minimumBaseline = naturalBaseline = -1;
}

void TalvoOrientationView::size_allocate_vfunc(int width, int height, int) {
  const auto frame = OrientationPanelFrame::of(width, height);
  int minimumWidth = 0, ignored = 0;
  panelBox.measure(Gtk::Orientation::HORIZONTAL, -1, minimumWidth, ignored, ignored, ignored);
  // GTK expects a child to get at least its minimum width, so that minimum wins over the frame's
  // width in a tight space. The height is measured only afterwards, because it can depend on the
  // final width.
  const int panelWidth = std::max(static_cast<int>(std::lround(frame.width)), minimumWidth);
  int panelHeight = 0;
  panelBox.measure(Gtk::Orientation::VERTICAL, panelWidth, panelHeight, ignored, ignored, ignored);
  // Centring uses the final width: in a 1400 by 800 space the panel is 720 wide and starts at x
  // 340, y 38.
  panelArea =
      Gtk::Allocation((width - panelWidth) / 2, static_cast<int>(std::lround(frame.topInset)), panelWidth, panelHeight);
  panelBox.size_allocate(panelArea, -1);
}

void TalvoOrientationView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  const graphene_rect_t area =
      GRAPHENE_RECT_INIT(0, 0, static_cast<float>(get_width()), static_cast<float>(get_height()));
  const GdkRGBA backdrop{0, 0, 0, static_cast<float>(backdropOpacity())};
  gtk_snapshot_append_color(snapshot->gobj(), &backdrop, &area);
  // Later nodes are painted over earlier ones, so the panel has to follow the backdrop. As this
  // override replaces the default drawing, the panel would not appear without this call.
  snapshot_child(panelBox, snapshot);
}
