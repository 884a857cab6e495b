/*
 * Wraps content it owns in a modal window, turns a close request into a callback, and puts off its
 * own deletion until the main loop is idle.
 */
#include "virtualcontroller/settings/VirtualControllerModalSheet.h"

#include "runtime/MainLoop.h"

namespace {

constexpr int sheetWidth = 420;
constexpr int sheetHeight = 560;

} // namespace

VirtualControllerModalSheet::VirtualControllerModalSheet(Gtk::Widget& over, std::unique_ptr<Gtk::Widget> content,
                                                         std::function<void()> dismissed)
    : content_(std::move(content)), dismissed(std::move(dismissed)) {
  set_modal(true);
  set_default_size(sheetWidth, sheetHeight);
  if (auto* window = dynamic_cast<Gtk::Window*>(over.get_root())) set_transient_for(*window);
  set_child(*content_);
  signal_close_request().connect(
      [this] {
        if (this->dismissed) this->dismissed();
        return true; // the presenter decides whether the sheet goes
      },
      false);
}

// Members are destroyed before the window base, so the child is detached before content_ frees it.
VirtualControllerModalSheet::~VirtualControllerModalSheet() { unset_child(); }

void VirtualControllerModalSheet::closeSoon(std::unique_ptr<VirtualControllerModalSheet> sheet) {
  if (!sheet) return;
  // Dropped first, so that a close request arriving before the idle deletion cannot call into an
  // owner that has gone.
  sheet->dismissed = nullptr;
  sheet->set_visible(false);
  runtime::deleteWhenIdle(sheet.release());
}
