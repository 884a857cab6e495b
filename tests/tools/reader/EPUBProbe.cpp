// The probe's EPUB commands:
//   talvo-reader-probe epub FILE [TITLE]   the loaded book: title, chapters, chunk count, images
//   talvo-reader-probe resolve REF BASE    an archive reference resolved against a document's path
#include "EPUBProbe.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>

#include "reader/formats/epub/EPUBDocumentLoader.h"

namespace {

// Prints one JSON object in either case. A failed load gives the error's key, its message for
// readers and its raw form, and returns 1.
int probeEPUB(const std::filesystem::path& path, const std::string& title) {
  nlohmann::ordered_json out;
  out["file"] = path.string();
  const auto document = reader::EPUBDocumentLoader::loadDocument(path, title);
  if (!document) {
    out["error"] = std::string(document.error().localizationKey());
    out["message"] = document.error().localizedDescription();
    out["detail"] = document.error().raw();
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
  auto images = nlohmann::ordered_json::array();
  // The outer index is the chunk number, so the nested lists become one flat list that keeps it:
  // two images in chunk 3 give two entries with "chunk" 3.
  for (std::size_t chunk = 0; chunk < document->inlineImagesByChunk.size(); ++chunk)
    for (const auto& image : document->inlineImagesByChunk[chunk])
      images.push_back(nlohmann::ordered_json{{"chunk", chunk},
                                              {"id", image.id},
                                              {"width", image.pixelWidth},
                                              {"height", image.pixelHeight},
                                              {"bytes", image.data.size()},
                                              {"label", image.accessibilityLabel}});
  out["images"] = std::move(images);
  std::cout << out.dump(2) << "\n";
  return 0;
}

} // namespace

// An empty result means the arguments are not for this probe and the caller may try the next one.
// A known command with a wrong argument count returns 2 instead, or its name would go on to be
// taken for a book's file.
std::optional<int> runEPUBProbe(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  const std::string command = argv[1];
  if (command == "epub" && (argc == 3 || argc == 4)) {
    const std::filesystem::path path = argv[2];
    // Without a title the file name stands in, less its extension: "books/Emma.epub" gives "Emma".
    return probeEPUB(path, argc == 4 ? argv[3] : path.stem().string());
  }
  if (command == "resolve" && argc == 4) {
    const auto resolved = reader::EPUBDocumentLoader::resolvePath(argv[2], argv[3]);
    nlohmann::ordered_json out{{"reference", argv[2]}, {"base", argv[3]}};
    // A reference that cannot be resolved is printed as null and gives status 1.
    out["resolved"] = resolved ? nlohmann::ordered_json(*resolved) : nlohmann::ordered_json(nullptr);
    std::cout << out.dump(2) << "\n";
    return resolved ? 0 : 1;
  }
  // Reached only when the argument count did not fit the command.
  if (command == "epub" || command == "resolve") {
    std::fprintf(stderr, "usage: %s epub FILE [TITLE] | resolve REF BASE\n", argv[0]);
    return 2;
  }
  return std::nullopt;
}
