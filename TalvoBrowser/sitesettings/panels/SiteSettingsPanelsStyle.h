#pragma once
// The style sheet of the site controls, user-agent, web font and boldness
// panels, installed once per display next to the palette's.
#include <gtkmm.h>

#include <functional>

void installSiteSettingsPanelsStyle();

// A click on the layer beside its panel calls back on the next main-loop
// turn (the layer claims the press, so this runs in the capture phase).
class PanelLayer;
void closeOnBackdropClick(PanelLayer& layer, Gtk::Widget& owner, std::function<void()> dismiss);

// The key, anywhere in the window while the view is shown, runs the action
// when it returns true (handled); false lets the key go on.
void addWindowKey(Gtk::Widget& view, guint key, std::function<bool()> action);
