// The AI split while its divider is dragged. Targets: one layout update under
// 0.1 ms; the frame time (layout to painted) of 100 divider steps with a
// loaded page beside the pane within 1.2x of a GtkPaned holding the same web
// view and pane, measured in the same run. Run under a display (xvfb-run).
#include <gtkmm.h>
#include <gtkmm/init.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ai/split/TalvoAISplitView.h"
#include "benchsupport/FrameTiming.h"

namespace {

using benchsupport::Clock;
constexpr int layoutUpdates = 200000;
constexpr int dividerSteps = 100;

double layoutUpdateMilliseconds() {
  volatile double sink = 0;
  const auto start = Clock::now();
  for (int i = 0; i < layoutUpdates; ++i) {
    const auto frames = talvoAISplitFrames(i % 2 ? TalvoAISplitAxis::sideBySide : TalvoAISplitAxis::stacked, 1280, 800,
                                           0.5, (i % 900) - 450.0);
    sink = sink + frames.second.width;
  }
  return benchsupport::milliseconds(Clock::now() - start) / layoutUpdates;
}

std::string pageHTML() {
  std::string html = "<!doctype html><title>Bench</title><body style='font: 16px serif'>";
  for (int i = 0; i < 200; ++i)
    html += "<p>Paragraph " + std::to_string(i) + ": herons wade in the shallows while the tide comes in.</p>";
  return html + "</body>";
}

Gtk::Widget& makeWebView() {
  auto* web = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, nullptr));
  webkit_web_view_load_html(web, pageHTML().c_str(), "http://127.0.0.1/");
  return *Glib::wrap(GTK_WIDGET(web));
}

Gtk::Widget& makePane() {
  auto* text = Gtk::make_managed<Gtk::TextView>();
  std::string body;
  for (int i = 0; i < 80; ++i) body += "An answer line about the page, number " + std::to_string(i) + ".\n";
  text->get_buffer()->set_text(body);
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_child(*text);
  return *scroll;
}

// Gives up on a wait that a stuck page or frame clock would make endless.
void spinUntil(const std::function<bool()>& done) {
  benchsupport::spinUntil(done, Clock::now() + std::chrono::seconds(20));
}

// Mean time from a frame's layout phase to its painted end, over `steps` frames each after one change.
double frameMilliseconds(Gtk::Window& window, const std::function<void(int)>& change) {
  std::vector<double> frames;
  {
    benchsupport::FrameRecorder recorder(window, {.layoutToPaint = true});
    for (int step = 0; step < dividerSteps; ++step) {
      const auto painted = recorder.paintedFrames();
      change(step);
      spinUntil([&] { return recorder.paintedFrames() > painted; });
    }
    frames = recorder.layoutToPaint();
  }
  std::sort(frames.begin(), frames.end());
  double total = 0;
  for (double value : frames) total += value;
  return frames.empty() ? 0 : total / frames.size();
}

double measure(bool paned) {
  Gtk::Window window;
  window.set_default_size(1100, 760);
  auto& web = makeWebView();
  auto& pane = makePane();
  std::unique_ptr<TalvoAISplitView> split;
  Gtk::Paned box(Gtk::Orientation::HORIZONTAL);
  if (paned) {
    box.set_start_child(web);
    box.set_end_child(pane);
    window.set_child(box);
  } else {
    split = std::make_unique<TalvoAISplitView>(
        TalvoAISplitViewInputs{.initialAxis = TalvoAISplitAxis::sideBySide, .bottomInset = 0, .close = {}}, web, pane);
    window.set_child(*split);
  }
  window.present();
  spinUntil([&] { return !webkit_web_view_is_loading(WEBKIT_WEB_VIEW(web.gobj())) && window.get_width() > 0; });
  for (int i = 0; i < 30; ++i) g_main_context_iteration(nullptr, FALSE);
  const double result = frameMilliseconds(window, [&](int step) {
    // Back and forth across the middle, a tenth of the width at a time.
    const double offset = ((step % 8) - 4) * 0.1 * 1100 / 4;
    if (paned)
      box.set_position(static_cast<int>(550 + offset));
    else
      split->dragDivider(offset);
  });
  window.unset_child();
  split.reset();
  return result;
}

} // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check()) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  Gtk::init_gtkmm_internals();
  std::printf("split layout update            %8.5f ms (target < 0.1 ms)\n", layoutUpdateMilliseconds());
  const double paned = measure(true);
  const double split = measure(false);
  std::printf("GtkPaned frame (layout..paint) %8.3f ms\n", paned);
  std::printf("split frame (layout..paint)    %8.3f ms\n", split);
  std::printf("ratio split / GtkPaned         %8.3f (target <= 1.2)\n", paned > 0 ? split / paned : 0);
  return 0;
}
