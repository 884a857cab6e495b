#pragma once
// Reads the widget's clipboard text the way a paste would: asynchronously,
// spinning the main loop until the answer is in ("" when there is no text).
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <string>

#include "support/MainLoopWait.h"

namespace testsupport {

inline std::string clipboardText(Gtk::Widget& widget) {
  std::string text;
  bool done = false;
  widget.get_clipboard()->read_text_async([&](const Glib::RefPtr<Gio::AsyncResult>& result) {
    try {
      text = widget.get_clipboard()->read_text_finish(result);
    } catch (const Glib::Error&) {
    }
    done = true;
  });
  EXPECT_TRUE(spinUntil([&] { return done; }));
  return text;
}

} // namespace testsupport
