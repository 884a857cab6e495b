#include "app/panels/PanelLayer.h"

PanelLayer::PanelLayer(Gtk::Widget& panel, SizeRule sizeRule, palvik::Rgba backdrop)
    : Glib::ObjectBase("TalvoPanelLayer"), panel(panel), sizeRule(std::move(sizeRule)), backdrop(backdrop) {
  set_hexpand(true);
  set_vexpand(true);
  panel.set_parent(*this);
  // The backdrop swallows clicks so nothing underneath reacts. Presses on the
  // panel are left alone: claiming them here would cancel the panel's own
  // buttons, whose gestures see the press first.
  auto click = Gtk::GestureClick::create();
  click->signal_pressed().connect([this, click = click.get()](int, double x, double y) {
    if (!isOnPanel(x, y)) click->set_state(Gtk::EventSequenceState::CLAIMED);
  });
  add_controller(click);
}

PanelLayer::~PanelLayer() { panel.unparent(); }

bool PanelLayer::isOnPanel(double x, double y) const {
  const double left = (get_width() - lastPanelSize.width) / 2;
  const double top = (get_height() - lastPanelSize.height) / 2;
  return x >= left && x < left + lastPanelSize.width && y >= top && y < top + lastPanelSize.height;
}

void PanelLayer::setBackdrop(palvik::Rgba color) {
  backdrop = color;
  queue_draw();
}

Gtk::SizeRequestMode PanelLayer::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

void PanelLayer::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimum_baseline,
                               int& natural_baseline) const {
  // The layer takes what the window gives; the panel adapts to it.
  minimum = 0;
  natural = 0;
  minimum_baseline = natural_baseline = -1;
}

void PanelLayer::size_allocate_vfunc(int width, int height, int) {
  lastPanelSize = sizeRule(width, height);
  int panelMinimum = 0, panelNatural = 0, ignored = 0;
  // GTK warns when a child gets less than its minimum: measure and allocate
  // at least that, the clip keeps the visible part at the computed size.
  panel.measure(Gtk::Orientation::HORIZONTAL, -1, panelMinimum, panelNatural, ignored, ignored);
  const int panelWidth = std::max(lastPanelSize.width, panelMinimum);
  panel.measure(Gtk::Orientation::VERTICAL, panelWidth, panelMinimum, panelNatural, ignored, ignored);
  const int panelHeight = std::max(lastPanelSize.height, panelMinimum);
  Gtk::Allocation allocation((width - lastPanelSize.width) / 2, (height - lastPanelSize.height) / 2, panelWidth,
                             panelHeight);
  panel.size_allocate(allocation, -1);
}

void PanelLayer::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  GdkRGBA color{static_cast<float>(backdrop.red / 255.0), static_cast<float>(backdrop.green / 255.0),
                static_cast<float>(backdrop.blue / 255.0), static_cast<float>(backdrop.alpha)};
  graphene_rect_t area = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(get_width()), static_cast<float>(get_height()));
  gtk_snapshot_append_color(snapshot->gobj(), &color, &area);
  if (lastPanelSize.width <= 0 || lastPanelSize.height <= 0) return;
  graphene_rect_t clip = GRAPHENE_RECT_INIT(static_cast<float>((get_width() - lastPanelSize.width) / 2),
                                            static_cast<float>((get_height() - lastPanelSize.height) / 2),
                                            static_cast<float>(lastPanelSize.width),
                                            static_cast<float>(lastPanelSize.height));
  gtk_snapshot_push_clip(snapshot->gobj(), &clip);
  snapshot_child(panel, snapshot);
  gtk_snapshot_pop(snapshot->gobj());
}
