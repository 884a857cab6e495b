/*
 * Turns GTK's font resolution into a scale against 96 dpi and sorts that scale into a size
 * category.
 */
#include "app/compat/TextSize.h"

#include <gtkmm.h>

DynamicTypeSize dynamicTypeSizeForScale(double factor) {
  struct Step {
    double below;
    DynamicTypeSize size;
  };
  static constexpr Step steps[] = {
      {0.91, DynamicTypeSize::xSmall},         {0.955, DynamicTypeSize::small},
      {0.985, DynamicTypeSize::medium},        {1.06, DynamicTypeSize::large},
      {1.175, DynamicTypeSize::xLarge},        {1.29, DynamicTypeSize::xxLarge},
      {1.41, DynamicTypeSize::xxxLarge},       {1.545, DynamicTypeSize::accessibility1},
      {1.69, DynamicTypeSize::accessibility2}, {1.83, DynamicTypeSize::accessibility3},
      {1.95, DynamicTypeSize::accessibility4},
  };
  // The limits rise and are exclusive, so the first match decides: 1.0 passes 0.985 and stops
  // under 1.06 as large, while exactly 1.06 gives xLarge.
  for (const auto& step : steps) {
    if (factor < step.below) return step.size;
  }
  return DynamicTypeSize::accessibility5;
}

double currentTextScale() {
  auto settings = Gtk::Settings::get_default();
  const int dpi = settings ? settings->property_gtk_xft_dpi().get_value() : 0;
  // GTK keeps this setting in 1024ths of a dpi: 122880 is 120 dpi, a scale of 1.25, which sorts as
  // xxLarge.
  return dpi > 0 ? dpi / (96.0 * 1024.0) : 1.0;
}

DynamicTypeSize currentDynamicTypeSize() {
  auto settings = Gtk::Settings::get_default();
  if (!settings) return DynamicTypeSize::large;
  const int dpi = settings->property_gtk_xft_dpi().get_value();
  if (dpi <= 0) return DynamicTypeSize::large;
  return dynamicTypeSizeForScale(dpi / (96.0 * 1024.0));
}

// Relies on the enumerators standing in order from smallest to largest.
bool isAccessibilitySize(DynamicTypeSize size) { return size >= DynamicTypeSize::accessibility1; }
