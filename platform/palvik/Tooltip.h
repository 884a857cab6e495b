#pragma once
// Tooltips shown in a label of their own. GTK 4.8's tooltip label gives text
// without spaces (Chinese, Japanese) no natural width, so a short CJK tooltip
// stands one character per line; this label wraps between characters only past
// a readable line length.
#include <gtkmm.h>

namespace palvik {

struct TooltipLayout {
  // Longest line, in average characters, before the text wraps.
  static constexpr int maximumLineChars = 40;
};

// Sets the widget's tooltip text (also what screen readers hear as its
// description) and shows it through the wrapping label. An empty text takes
// the tooltip away.
void setTooltip(Gtk::Widget& widget, const Glib::ustring& text);

// The text setTooltip gave the widget (GTK's own tooltip text stays unset).
Glib::ustring tooltipText(const Gtk::Widget& widget);

// The label that shows the widget's tooltip, or nullptr before setTooltip.
Gtk::Label* tooltipLabel(Gtk::Widget& widget);

} // namespace palvik
