/*
 * Turns the file path into a file URI, which ShareSheet handles as a file.
 */
#include "export/ScreenshotShareSheet.h"

#include "export/ShareSheet.h"

void ScreenshotShareSheet::present(Gtk::Window& parent, std::function<void()> closed) const {
  ShareSheet::present(parent, Gio::File::create_for_path(fileURL.string())->get_uri(), std::move(closed));
}
