// Runs a Wi-Fi transfer with the real importers until interrupted: books go
// into the bookshelf, other files into the downloads, both in the data folder
// ($TALVO_HOME when set). Prints the page's address and each change.
//
//   talvo-wifi-probe --target books|downloads
#include <glib-unix.h>
#include <glib.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "downloads/model/BrowserDownloadManager.h"
#include "reader/library/ReaderLibraryStore.h"
#include "reader/transfer/ReaderWifiImportService.h"

namespace {

int usage() {
  std::cerr << "usage: talvo-wifi-probe --target books|downloads\n";
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) != "--target") return usage();
  const std::string target = argv[2];
  if (target != "books" && target != "downloads") return usage();

  ReaderLibraryStore library;
  BrowserDownloadManager downloads{ledrum::BrowserDownloadStore()};
  ReaderWifiImportService service;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_unix_signal_add(SIGINT, [](gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
  }, loop);

  service.changed.connect([&] {
    std::cout << "state: " << service.statusText() << "  files: " << service.importedCount() << std::endl;
  });
  if (target == "books") {
    service.start(ReaderWifiImportTarget::books, [&](const std::filesystem::path& file, auto done) {
      library.importBook(file, std::nullopt, [done](auto result) {
        if (result) done({});
        else done(std::unexpected(result.error().localizedDescription()));
      });
    });
  } else {
    service.start(ReaderWifiImportTarget::downloads, [&](const std::filesystem::path& file, auto done) {
      downloads.importFile(foundation::URL::fileURL(file.string()), [done](auto result) {
        if (result) done({});
        else done(std::unexpected(std::string("The file could not be added to the downloads.")));
      });
    });
  }
  g_main_loop_run(loop);
  service.stop();
  g_main_loop_unref(loop);
  return 0;
}
