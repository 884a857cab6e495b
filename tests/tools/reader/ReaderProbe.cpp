// Prints what the reader makes of a text book: its chapters and chunk count as
// JSON, or the error's key and message.
//   talvo-reader-probe FILE [TITLE]
//   talvo-reader-probe stream FILE [TITLE]   one line per delivered snapshot
//   talvo-reader-probe zip-list FILE         the text entries of a ZIP book
//   talvo-reader-probe rar-list FILE         the text entries of a RAR book
//   talvo-reader-probe cover-title TEXT      the title a generated cover shows
// EPUB books: see EPUBProbe.cpp.
#include "CoverTitleProbe.h"
#include "EPUBProbe.h"
#include "ProbeLoading.h"
#include "reader/formats/ReaderDocument.h"
#include "runtime/FileStorage.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>

int main(int argc, char** argv) {
  if (const auto status = runEPUBProbe(argc, argv)) return *status;
  if (const auto status = runCoverTitleProbe(argc, argv)) return *status;
  if (argc >= 3) {
    const std::string command = argv[1];
    if (command == "stream") return readerprobe::stream(argv[2], argc >= 4 ? argv[3] : "");
    if (command == "zip-list") return readerprobe::listArchive(argv[2], readerprobe::ArchiveKind::zip);
    if (command == "rar-list") return readerprobe::listArchive(argv[2], readerprobe::ArchiveKind::rar);
  }
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s FILE [TITLE]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path path = argv[1];
  const std::string title = argc == 3 ? argv[2] : path.stem().string();
  nlohmann::ordered_json out;
  out["file"] = path.string();

  auto bytes = runtime::readWholeFile(path, reader::ReaderDocument::maximumTextBytes);
  if (!bytes) {
    if (bytes.error() == runtime::FileError::tooLarge) {
      out["error"] = std::string(reader::localizationKey(reader::ReaderDocumentError::fileTooLarge));
      out["message"] = reader::localizedDescription(reader::ReaderDocumentError::fileTooLarge);
    } else {
      out["error"] = "unreadable file";
    }
    std::cout << out.dump(2) << "\n";
    return 1;
  }
  const auto document = reader::ReaderDocument::makeDocument(*bytes, title, reader::ReaderDocument::sourceKey(path, std::nullopt));
  if (!document) {
    out["error"] = std::string(reader::localizationKey(document.error()));
    out["message"] = reader::localizedDescription(document.error());
    std::cout << out.dump(2) << "\n";
    return 1;
  }
  out["title"] = document->title;
  out["chunkCount"] = document->chunks.size();
  out["supportsChineseConversion"] = document->supportsChineseConversion;
  auto chapters = nlohmann::ordered_json::array();
  for (const auto& chapter : document->chapters)
    chapters.push_back(nlohmann::ordered_json{{"title", chapter.title}, {"chunkIndex", chapter.chunkIndex}});
  out["chapters"] = std::move(chapters);
  std::cout << out.dump(2) << "\n";
  return 0;
}
