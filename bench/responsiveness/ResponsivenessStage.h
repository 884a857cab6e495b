#pragma once
// What every row of the responsiveness table is measured with: the row, a
// shown window to act in, and the timing of one action from its start to the
// painted frame that shows its result.
#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/style/RenderingWarmUp.h"
#include "benchsupport/FrameTiming.h"
#include "benchsupport/MainLoopGap.h"
#include "reader/textreader/TextReaderFaces.h"

namespace responsiveness {

using benchsupport::Clock;
using benchsupport::milliseconds;

constexpr double gapBarMs = 50;
constexpr double firstRowsBarMs = 100;

struct Row {
  std::string action;
  double longestGapMs;
  double resultMs;
  // The bar for the time to result; none: only the gap is checked.
  std::optional<double> resultBarMs;
  std::string resultUnit = "ms";
  bool isComparison = false;
  // How a run of the row failed (a child that crashed): never a figure, never met.
  std::string fault = {};

  bool met() const { return fault.empty() && longestGapMs <= gapBarMs && (!resultBarMs || resultMs <= *resultBarMs); }
};

using Action = std::pair<std::string, std::function<Row()>>;

inline GtkWidget* findNamed(GtkWidget* root, std::string_view name) {
  if (gtk_widget_get_name(root) == name && gtk_widget_get_mapped(root)) return root;
  for (auto* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
    if (auto* found = findNamed(child, name)) return found;
  return nullptr;
}

struct Stage {
  Gtk::Window window;
  // As in the program's windows, what GTK makes at first use is made after the first frame.
  app::RenderingWarmUp warmUp{window, reader::textReaderFaces()};

  Stage() {
    window.set_default_size(1100, 800);
    window.present();
    benchsupport::spinUntil([&] { return window.get_mapped(); });
    benchsupport::waitForPaintedFrame(window);
    benchsupport::spinUntil([&] { return warmUp.finished(); });
  }
  ~Stage() { window.unset_child(); }
  // Waits for the first painted frame in which `shown` holds: the frame that shows it.
  void waitUntilPainted(const std::function<bool()>& shown) {
    benchsupport::waitForPaintedFrame(window, {.paintedWhen = shown});
  }
};

// Times the action from its start to the painted frame that shows its result.
template <typename Act, typename Shown>
Row timeAction(std::string action, std::optional<double> bar, Stage& stage, Act act, Shown shown) {
  benchsupport::MainLoopGapProbe probe;
  const auto start = Clock::now();
  act();
  stage.waitUntilPainted(shown);
  return {std::move(action), probe.longestGap(), milliseconds(Clock::now() - start), bar};
}

} // namespace responsiveness
