#pragma once
// The style sheet of one ad-block screen: its colour set and text sizes as
// GTK CSS, on the display while the screen exists, rewritten when the colour
// scheme or the desktop's text scale changes.
#include <gtkmm.h>

#include <string>

#include "contentblocking/AdBlockScreenLayout.h"
#include "contentblocking/screen/TalvoAdBlockColors.h"

// The whole sheet for a colour set and text sizes (plain function for tests).
std::string adBlockScreenCss(const TalvoAdBlockColors& colors, const AdBlockFontSizes& fonts);

class AdBlockScreenStyle {
public:
  AdBlockScreenStyle();
  ~AdBlockScreenStyle();
  AdBlockScreenStyle(const AdBlockScreenStyle&) = delete;
  AdBlockScreenStyle& operator=(const AdBlockScreenStyle&) = delete;

  void apply(const TalvoAdBlockColors& colors, const AdBlockFontSizes& fonts);

private:
  Glib::RefPtr<Gtk::CssProvider> provider = Gtk::CssProvider::create();
  Glib::RefPtr<Gdk::Display> display;
  std::string applied;
};
