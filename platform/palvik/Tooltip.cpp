#include "palvik/Tooltip.h"

namespace palvik {
namespace {

constexpr const char* tooltipLabelKey = "palvik-tooltip-label";
constexpr const char* tooltipTextKey = "palvik-tooltip-text";

void makeTooltipLabel(Gtk::Widget& widget) {
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_widget_set_name(label, "tooltip.text");
  gtk_label_set_wrap(GTK_LABEL(label), true);
  gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_max_width_chars(GTK_LABEL(label), TooltipLayout::maximumLineChars);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  // The tooltip window takes the label in and out as tooltips change: the
  // widget keeps it alive until the widget goes.
  g_object_ref_sink(label);
  g_object_set_data_full(G_OBJECT(widget.gobj()), tooltipLabelKey, label, g_object_unref);
  // Before GTK's own handler, which would show its own text in its own label.
  widget.signal_query_tooltip().connect(
      [&widget, label](int, int, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
        const Glib::ustring text = tooltipText(widget);
        if (text.empty()) return false;
        if (text != gtk_label_get_text(GTK_LABEL(label))) gtk_label_set_text(GTK_LABEL(label), text.c_str());
        gtk_tooltip_set_custom(tooltip->gobj(), label);
        return true;
      },
      false);
}

} // namespace

void setTooltip(Gtk::Widget& widget, const Glib::ustring& text) {
  if (!tooltipLabel(widget)) makeTooltipLabel(widget);
  if (text == tooltipText(widget)) return;
  // Kept beside GTK's tooltip text rather than in it: GTK asks the X server
  // where the pointer is each time a visible widget's text changes, even one
  // not in a window yet, a round trip for every button a new window builds.
  g_object_set_data_full(G_OBJECT(widget.gobj()), tooltipTextKey, g_strdup(text.c_str()), g_free);
  widget.set_has_tooltip(!text.empty());
  auto* accessible = GTK_ACCESSIBLE(widget.gobj());
  if (text.empty())
    gtk_accessible_reset_property(accessible, GTK_ACCESSIBLE_PROPERTY_DESCRIPTION);
  else
    gtk_accessible_update_property(accessible, GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, text.c_str(), -1);
  // A tooltip open on a shown widget follows its new text.
  if (widget.get_mapped()) widget.trigger_tooltip_query();
}

Glib::ustring tooltipText(const Gtk::Widget& widget) {
  const auto* text = static_cast<const char*>(g_object_get_data(G_OBJECT(widget.gobj()), tooltipTextKey));
  return text ? text : "";
}

Gtk::Label* tooltipLabel(Gtk::Widget& widget) {
  auto* label = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(widget.gobj()), tooltipLabelKey));
  return label ? Glib::wrap(GTK_LABEL(label)) : nullptr;
}

} // namespace palvik
