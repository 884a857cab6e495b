#pragma once
// The user's text-size category, from the desktop's text scaling (GTK's
// font resolution against the standard 96 dpi).
enum class DynamicTypeSize {
  xSmall, small, medium, large, xLarge, xxLarge, xxxLarge,
  accessibility1, accessibility2, accessibility3, accessibility4, accessibility5
};

// factor: desktop text scale (1.0 = standard).
DynamicTypeSize dynamicTypeSizeForScale(double factor);
// The desktop's text scale now (GTK's font resolution against 96 dpi; 1 when unknown).
double currentTextScale();
DynamicTypeSize currentDynamicTypeSize();
bool isAccessibilitySize(DynamicTypeSize size);
