#pragma once
// What the panels' cards share: the card sits inside a frame that leaves room
// for its shadow within the dimmed layer, fades in, and re-applies its texts
// and colours when the app language or the colour scheme changes.
#include <gtkmm/box.h>
#include <sigc++/connection.h>

#include <functional>

#include "runtime/ScopedConnection.h"

class PanelLayer;

// Puts the card into its frame and the layer into the view.
void framePanelCard(Gtk::Box& view, PanelLayer& layer, Gtk::Box& cardFrame, Gtk::Box& card, int shadowRoom,
                    const char* name, const char* cssClass);

// Calls the card back on language and colour-scheme changes until it goes.
class PanelCardFollowers {
public:
  PanelCardFollowers(std::function<void()> applyTexts, std::function<void()> applyScheme);
  ~PanelCardFollowers();
  PanelCardFollowers(const PanelCardFollowers&) = delete;
  PanelCardFollowers& operator=(const PanelCardFollowers&) = delete;

private:
  runtime::ScopedConnection language;
  runtime::ScopedConnection scheme;
};
