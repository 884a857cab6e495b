/*
 * Builds the guide from a backdrop with a row of three label columns on top, and keeps the titles
 * fitted to the width. The backdrop reports its allocations to layOut, which uses the same frame
 * calculation the backdrop paints by, so labels and lines agree. New texts or a new reading
 * direction go through applyTexts, which forces a fresh measurement. Clicks and wheel turns both
 * end in the dismiss callback.
 */
#include "reader/textreader/pages/ReaderOperationGuide.h"

#include <algorithm>

#include "language/AppLanguage.h"

namespace reader {

namespace {

using Layout = ReaderOperationGuideLayout;

constexpr const char* titleKeys[3] = {"reader.guide.previous", "reader.guide.menu", "reader.guide.next"};
constexpr TalvoIconAsset zoneIcons[3] = {TalvoIconAsset::gestureTap, TalvoIconAsset::phone, TalvoIconAsset::gestureTap};

// The size is absolute, in Pango units: 22 becomes 22 * 1024 = 22528. Pango's colour channels have
// 16 bits, so 65535 is full.
Pango::AttrList titleAttributes(double size) {
  Pango::AttrList attributes;
  auto weight = Pango::Attribute::create_attr_weight(Pango::Weight::HEAVY);
  auto absolute = Pango::Attribute::create_attr_size_absolute(static_cast<int>(size * PANGO_SCALE));
  auto white = Pango::Attribute::create_attr_foreground(65535, 65535, 65535);
  attributes.insert(weight);
  attributes.insert(absolute);
  attributes.insert(white);
  return attributes;
}

} // namespace

// For 900 by 600, c is 300: the left line runs down the full height at x 300, the right one at x
// 600 only to y 480, and the menu's lower edge joins x 300 to 600 there. The right line stops
// early because below the menu the middle and right thirds are one zone. The labels start at y
// 240.
ReaderOperationGuideLayout::Frames ReaderOperationGuideLayout::frames(ReaderSize size) {
  const double c = size.width / 3;
  Frames f;
  f.leftLine = {c, 0, lineWidth, size.height};
  f.rightLine = {2 * c, 0, lineWidth, menuZoneHeight * size.height};
  f.menuBottomLine = {c, menuZoneHeight * size.height, c, lineWidth};
  f.labelWidth = c;
  f.labelY = labelTop * size.height;
  f.labelX[0] = 0;
  f.labelX[1] = c;
  f.labelX[2] = 2 * c;
  return f;
}

// The backdrop calls layOut on allocation, not while it is being built, so the titles made in the
// body exist by then.
ReaderOperationGuide::ReaderOperationGuide(std::function<void()> dismissAction)
    : dismiss(std::move(dismissAction)), backdrop([this](int width, int height) { layOut(width, height); }) {
  set_name("reader.operationGuide");
  set_hexpand(true);
  set_vexpand(true);
  set_can_target(true);
  set_child(backdrop);

  for (int zone = 0; zone < 3; ++zone) {
    zones[zone] = std::make_unique<Gtk::Box>(Gtk::Orientation::VERTICAL, Layout::labelSpacing);
    zones[zone]->set_name(std::string("reader.operationGuide.zone.") + std::to_string(zone));
    icons[zone] = std::make_unique<TalvoIcon>(zoneIcons[zone], Layout::iconSize);
    icons[zone]->set_halign(Gtk::Align::CENTER);
    icons[zone]->add_css_class("talvo-guide-icon");
    titles[zone] = std::make_unique<Gtk::Label>();
    titles[zone]->set_single_line_mode(true);
    titles[zone]->set_ellipsize(Pango::EllipsizeMode::END);
    titles[zone]->set_justify(Gtk::Justification::CENTER);
    titles[zone]->set_halign(Gtk::Align::CENTER);
    zones[zone]->append(*icons[zone]);
    zones[zone]->append(*titles[zone]);
    zones[zone]->set_hexpand(true);
    labels.append(*zones[zone]);
  }
  // Three columns of exactly a third each, however long a title.
  labels.set_homogeneous(true);
  labels.set_valign(Gtk::Align::START);
  labels.set_halign(Gtk::Align::FILL);
  // The row is no pointer target, so a click on an icon or title lands on the backdrop and bubbles
  // up to the guide.
  labels.set_can_target(false);
  add_overlay(labels);

  auto css = Gtk::CssProvider::create();
  css->load_from_data(".talvo-guide-icon { color: white; }");
  // A provider added to a style context reaches that widget alone, so each icon needs it.
  for (auto& icon : icons) icon->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  // Any click, wherever it lands, dismisses the guide.
  auto click = Gtk::GestureClick::create();
  // Button 0 makes the gesture answer to every mouse button, not just the primary one.
  click->set_button(0);
  click->signal_pressed().connect([this, gesture = click.get()](int, double, double) {
    gesture->set_state(Gtk::EventSequenceState::CLAIMED);
    if (dismiss) dismiss();
  });
  add_controller(click);
  // So does the wheel, which would otherwise reach nothing under the guide.
  auto wheel = Gtk::EventControllerScroll::create();
  wheel->set_flags(Gtk::EventControllerScroll::Flags::BOTH_AXES);
  wheel->signal_scroll().connect(
      [this](double, double) {
        if (dismiss) dismiss();
        return true;
      },
      false);
  add_controller(wheel);
  applyTexts();
}

ReaderOperationGuide::~ReaderOperationGuide() {
  // The columns are declared after the row and so are destroyed before it; they leave it while
  // both still exist.
  for (auto& zone : zones) labels.remove(*zone);
}

// Right to left, 2 - zone swaps the outer titles and keeps the menu in the middle. The icons stay,
// since the outer two are the same.
void ReaderOperationGuide::applyTexts() {
  for (int zone = 0; zone < 3; ++zone)
    titles[zone]->set_text(AppLanguage::localized(titleKeys[rightToLeft ? 2 - zone : zone]));
  const auto label = AppLanguage::localized("reader.guide.accessibilityLabel");
  const auto hint = AppLanguage::localized("reader.guide.dismissHint");
  gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, label.c_str(),
                                 GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, hint.c_str(), -1);
  // Forgetting the size lets layOut run again at an unchanged one. Without a width yet, the first
  // allocation does the work.
  laidOut = {};
  if (backdrop.get_width() > 0) layOut(backdrop.get_width(), backdrop.get_height());
}

void ReaderOperationGuide::setRightToLeft(bool value) {
  if (value == rightToLeft) return;
  rightToLeft = value;
  applyTexts();
}

void ReaderOperationGuide::layOut(int width, int height) {
  const ReaderSize size{static_cast<double>(width), static_cast<double>(height)};
  // New title attributes can queue another layout at the same size; stopping here keeps that from
  // going round in a loop.
  if (size == laidOut) return;
  laidOut = size;
  const auto f = Layout::frames(size);
  const int labelWidth = std::max(static_cast<int>(f.labelWidth), 1);
  for (int zone = 0; zone < 3; ++zone) {
    // A long title shrinks to 68% before it is cut short.
    auto& title = *titles[zone];
    // Measuring starts from the full size each time, so a title shrunk in a narrow window grows
    // back in a wider one. In a 300 pixel column, a title 400 wide gets the scale 0.75 and size
    // 16.5; one 600 wide would need 0.5, is held at 0.68 and ends in an ellipsis.
    auto full = titleAttributes(Layout::titleSize);
    title.set_attributes(full);
    auto layout = title.create_pango_layout(title.get_text());
    layout->set_attributes(full);
    int natural = 0;
    int ignored = 0;
    layout->get_pixel_size(natural, ignored);
    const double scale =
        natural > labelWidth ? std::max(Layout::smallestTitleScale, static_cast<double>(labelWidth) / natural) : 1.0;
    auto fitted = titleAttributes(Layout::titleSize * scale);
    title.set_attributes(fitted);
  }
  labels.set_margin_top(static_cast<int>(f.labelY));
}

} // namespace reader
