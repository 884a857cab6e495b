/*
 * Runs the probe's two loading commands and prints their results as JSON. The progressive load
 * delivers its snapshots through callbacks while a GLib main loop runs, and its end callback quits
 * that loop. The archive listing is a single call with a single printed object. Both return 1 when
 * loading reports an error and 0 otherwise.
 */
#include "ProbeLoading.h"

#include "reader/formats/RarTextArchive.h"
#include "reader/formats/ReaderDocumentStream.h"
#include "reader/formats/ZipTextArchive.h"

#include <glib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <clocale>
#include <iostream>

namespace readerprobe {

int stream(const std::filesystem::path& file, std::string title) {
  if (title.empty()) title = file.stem().string();
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  };
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  int status = 0;
  // Kept in a local so the load lives as long as the loop runs. The handlers capture the loop,
  // status and clock by reference, which holds because this function waits for the end.
  auto load = reader::ReaderDocumentStream::file(
      file, title,
      {[&](reader::ReaderDocument document) {
         nlohmann::ordered_json line{{"ms", elapsed()},
                                     {"id", document.id.uuidString()},
                                     {"isComplete", document.isComplete},
                                     {"chapters", document.chapters.size()},
                                     {"chunks", document.chunks.size()},
                                     {"lastChapter", document.chapters.back().title}};
         // Invalid UTF-8 in a title would make dump throw, so it is replaced. std::endl flushes,
         // so each line appears when its snapshot arrives.
         std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
       },
       [&](std::optional<reader::ReaderLoadError> error) {
         if (error) {
           nlohmann::ordered_json out{{"ms", elapsed()},
                                      {"error", std::string(error->localizationKey())},
                                      {"message", error->localizedDescription()},
                                      {"detail", error->toRaw()}};
           std::cout << out.dump() << std::endl;
           status = 1;
         }
         // Quits after success as well as after an error, or the loop would run on.
         g_main_loop_quit(loop);
       }});
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return status;
}

int listArchive(const std::filesystem::path& file, ArchiveKind kind) {
  // Names inside archives are converted through the locale.
  std::setlocale(LC_ALL, "C.UTF-8");
  const auto entries =
      kind == ArchiveKind::zip ? reader::ZipTextArchive::entries(file) : reader::RarTextArchive::entries(file);
  nlohmann::ordered_json out;
  out["file"] = file.string();
  if (!entries) {
    out["error"] = std::string(entries.error().localizationKey());
    out["message"] = entries.error().localizedDescription();
    out["detail"] = entries.error().toRaw();
    std::cout << out.dump(2) << "\n";
    return 1;
  }
  auto list = nlohmann::ordered_json::array();
  for (const auto& entry : *entries) {
    nlohmann::ordered_json item{{"index", entry.index}, {"path", entry.path}, {"size", entry.size}};
    // Entries without a checksum leave the field out.
    if (entry.checksum) item["checksum"] = *entry.checksum;
    list.push_back(std::move(item));
  }
  out["entries"] = std::move(list);
  std::cout << out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  return 0;
}

} // namespace readerprobe
