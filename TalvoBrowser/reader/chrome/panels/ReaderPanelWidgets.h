#pragma once
// Small builders the settings panels share: plain buttons without button
// chrome, texts at a size and weight, icons in a colour, line-bar glyphs,
// and the selected state for accessibility.
#include <gtkmm.h>

#include <string>
#include <string_view>

#include "app/icons/TalvoIcon.h"
#include "reader/layout/ReaderTextStyle.h"

namespace reader {

// A button with no frame, background or padding; its child takes the colour around it.
Gtk::Button& plainButton(const std::string& name);
// A label's font and colour; colour none keeps the inherited one.
void styleText(Gtk::Label& label, double size, std::string_view weight, const ReaderColor* colour = nullptr);
Gtk::Label& makeText(double size, std::string_view weight);
// The widget's own foreground colour (icons and texts inside inherit it).
void setForeground(Gtk::Widget& widget, ReaderColor colour, std::string_view extra = {});
// Icons drawn turned about their centre.
enum class ReaderIconTurn { none, pointingRight, mirrored };
TalvoIcon& makeIcon(TalvoIconAsset asset, int size, ReaderIconTurn turn = ReaderIconTurn::none);
// n capsules 20 × 2, 3 apart, in the foreground colour.
Gtk::Widget& makeLineBars(int count);
// Selected state: the accessibility value "common.on"/"common.off" and the selected trait.
void markSelected(Gtk::Widget& widget, bool selected);
// Accessible label, hover help and, when given, the hint.
void describe(Gtk::Widget& widget, std::string_view labelKey, std::string_view hintKey = {});

} // namespace reader
