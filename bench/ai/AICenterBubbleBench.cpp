// An answer of 5,000 streamed pieces into one chat bubble, each piece
// appended and the list kept scrolled to its end, against inserting the same
// pieces into a bare GtkTextBuffer in the same run. Target: under 2 ms per
// piece. Run under a display (xvfb-run).
#include <gtkmm.h>
#include <gtkmm/init.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "ai/views/TalvoAICenterParts.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int pieceCount = 5000;

std::string piece(int i) { return "word" + std::to_string(i) + (i % 12 == 11 ? ".\n" : " "); }

void settle() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

} // namespace

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  if (!gtk_init_check()) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  Gtk::init_gtkmm_internals();
  Gtk::Window window;
  window.set_default_size(900, 700);
  Gtk::ScrolledWindow scroller;
  Gtk::Box list(Gtk::Orientation::VERTICAL, 12);
  TalvoAIMessageBubble bubble({foundation::UUID::random(), TalvoAIMessage::Role::assistant, ""});
  list.append(bubble);
  scroller.set_child(list);
  window.set_child(scroller);
  window.present();
  settle();

  auto adjustment = scroller.get_vadjustment();
  const auto start = Clock::now();
  for (int i = 0; i < pieceCount; ++i) {
    bubble.appendText(piece(i));
    settle(); // layout and drawing of this piece
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
  }
  const double bubbleMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

  auto buffer = Gtk::TextBuffer::create();
  const auto bareStart = Clock::now();
  for (int i = 0; i < pieceCount; ++i) buffer->insert(buffer->end(), piece(i));
  const double bareMs = std::chrono::duration<double, std::milli>(Clock::now() - bareStart).count();

  std::printf("bubble: %.3f ms per piece (%d pieces, with layout and scroll; target < 2 ms)\n", bubbleMs / pieceCount,
              pieceCount);
  std::printf("bare GtkTextBuffer: %.4f ms per piece; ratio %.1f\n", bareMs / pieceCount, bubbleMs / bareMs);
  window.unset_child();
  return 0;
}
