#pragma once
// Reads what a person sees: renders a window into pixels and, for every
// visible text (labels, entry text, placeholders), compares the text's
// computed colour with the background actually drawn under it.
#include <gtkmm.h>

#include <optional>
#include <string>
#include <vector>

namespace looktest {

struct LowContrastText {
  std::string path; // widget names and CSS names from the window down
  std::string text;
  double ratio = 0;
  std::string colors; // "text on background", for the failure message
};

// WCAG contrast ratio of two opaque sRGB colours (components 0...1).
double contrastRatio(const Gdk::RGBA& a, const Gdk::RGBA& b);

// A visible text and the colour drawn behind it.
struct TextBackground {
  std::string path;
  std::string text;
  Gdk::RGBA background;
};

// Every visible text of the window with what is drawn behind it.
std::vector<TextBackground> textBackgrounds(Gtk::Window& window);

// Texts whose background changed between two readings of the same screen the
// way the colour under the screen changed (from pageBefore to pageAfter): the
// page shows through. Other changes (a row under the pointer lit up) do not count.
std::vector<std::string> pageShowsThrough(const std::vector<TextBackground>& before,
                                          const std::vector<TextBackground>& after, const Gdk::RGBA& pageBefore,
                                          const Gdk::RGBA& pageAfter);

// Texts of the window whose contrast is below the minimum. Disabled
// controls are left out, as the contrast rule leaves them out.
std::vector<LowContrastText> lowContrastTexts(Gtk::Window& window, double minimum = 4.5);

// The colour drawn most often inside the widget's box (its background).
std::optional<Gdk::RGBA> backgroundOf(Gtk::Window& window, Gtk::Widget& widget);

// The share of the widget's box drawn in something else than its background: text, lines, icons.
double inkShare(Gtk::Window& window, Gtk::Widget& widget);

Gtk::Widget* findNamed(Gtk::Widget& root, const std::string& name);

// Images of the window that show GTK's missing-image picture.
std::vector<std::string> missingImages(Gtk::Widget& root);

std::string describe(const std::vector<LowContrastText>& found);

} // namespace looktest
