/*
 * Keeps one CSS provider per widget, remembered on the GObject itself, so that each call can find
 * and remove the provider of the call before.
 */
#include "app/style/WidgetCss.h"

namespace {
const char* providerKey = "talvo-widget-css";
}

void applyWidgetCss(Gtk::Widget& widget, const std::string& css) {
  auto context = widget.get_style_context();
  auto* previous = static_cast<GtkCssProvider*>(g_object_get_data(G_OBJECT(widget.gobj()), providerKey));
  if (previous) gtk_style_context_remove_provider(context->gobj(), GTK_STYLE_PROVIDER(previous));
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(css);
  context->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 10);
  // This extra reference belongs to the widget's data and is released when the value is replaced
  // or the widget is finalized.
  g_object_set_data_full(G_OBJECT(widget.gobj()), providerKey, g_object_ref(provider->gobj()), g_object_unref);
}
