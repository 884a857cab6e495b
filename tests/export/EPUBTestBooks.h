#pragma once
// Small books and pages for the EPUB suites: captured pages, books written by
// other programs and archives built entry by entry.
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "export/epub/TalvoEPUBWriter.h"
#include "nembra/WebPageValues.h"

namespace epubtest {

using Block = nembra::WebEPUBDocumentSnapshot::Block;

inline nembra::WebEPUBDocumentSnapshot page(std::string title, std::vector<Block> blocks,
                                            std::string url = "https://example.org/story") {
  return {std::move(title), *foundation::URL::parse(url), std::move(blocks)};
}

inline Block paragraph(std::string text) { return {Block::Kind::paragraph, std::move(text), std::nullopt}; }

inline Block image(std::string url, std::string alt = "picture") {
  return {Block::Kind::image, std::move(alt), foundation::URL::parse(url)};
}

// An archive with the given entries in this order; stored entries are not compressed.
inline std::string archive(const std::vector<std::pair<std::string, std::string>>& entries,
                           const std::vector<std::string>& stored = {"mimetype"}) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* zip = zip_open_from_source(source, ZIP_TRUNCATE, &error);
  zip_source_keep(source);
  for (const auto& [name, bytes] : entries) {
    const auto index = zip_file_add(zip, name.c_str(), zip_source_buffer(zip, bytes.data(), bytes.size(), 0), 0);
    const bool isStored = std::find(stored.begin(), stored.end(), name) != stored.end();
    zip_set_file_compression(zip, index, isStored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  zip_close(zip);
  zip_stat_t stat;
  zip_source_stat(source, &stat);
  zip_source_open(source);
  std::string out(stat.size, '\0');
  zip_source_read(source, out.data(), stat.size);
  zip_source_close(source);
  zip_source_free(source);
  zip_error_fini(&error);
  return out;
}

// Entry names in archive order, with their compression methods.
inline std::vector<std::pair<std::string, int>> entryOrder(const std::string& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
  std::vector<std::pair<std::string, int>> names;
  for (zip_int64_t i = 0; zip && i < zip_get_num_entries(zip, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(zip, i, 0, &stat);
    names.emplace_back(stat.name, stat.comp_method);
  }
  if (zip) zip_discard(zip);
  zip_error_fini(&error);
  return names;
}

inline TalvoEPUBImageResource resource(std::string url, std::string data, std::string extension = "png",
                                       std::string type = "image/png") {
  return {*foundation::URL::parse(url), std::move(data), std::move(type), std::move(extension)};
}

// A book made by this program from one page.
inline std::string ownBook(const std::string& title = "Book") {
  auto book = TalvoEPUBWriter::makeBook(title, "First", "11111111-2222-3333-4444-555555555555",
                                        page("Page", {paragraph("Hello")}), {});
  return book.value();
}

// epubcheck's verdict on a book file: its exit status and what it printed.
inline std::pair<int, std::string> epubcheck(const std::filesystem::path& book) {
  const auto report = book.string() + ".report";
  // Through java: the jar's own launcher needs binfmt support, which containers may lack.
  const std::string command =
      "java -jar /usr/share/java/epubcheck.jar --quiet '" + book.string() + "' > '" + report + "' 2>&1";
  const int status = std::system(command.c_str());
  std::string text;
  if (FILE* file = std::fopen(report.c_str(), "r")) {
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, read);
    std::fclose(file);
  }
  return {status, text};
}

} // namespace epubtest
