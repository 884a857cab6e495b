#pragma once
// The three text documents of a book made from a captured page: one
// chapter's XHTML, the navigation document and the package document, and the
// names the page's images get inside the book. Pure functions; they never fail.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "export/epub/TalvoEPUBImageResource.h"
#include "foundation/Date.h"
#include "nembra/WebPageValues.h"

class TalvoEPUBDocumentRenderer {
public:
  struct PackagedImage {
    TalvoEPUBImageResource resource;
    std::string id;   // "chapter3-image12"
    std::string href; // "images/chapter3-image12.jpg", relative to the package document
    bool operator==(const PackagedImage&) const = default;
  };

  // The creator line that marks books this program made; appending looks for it.
  static constexpr std::string_view creatorLine = "<dc:creator>Talvo Browser</dc:creator>";
  // The line books made by earlier versions carry: they still take new chapters.
  static constexpr std::string_view earlierCreatorLine = "<dc:creator>Velmar浏览器</dc:creator>";

  TalvoEPUBDocumentRenderer() = delete;

  static std::vector<PackagedImage> packagedImages(const std::vector<TalvoEPUBImageResource>& resources,
                                                   std::int64_t chapterNumber);
  // Language from the app language, modified now.
  static std::string packageDocument(std::string_view title, std::string_view identifier,
                                     const std::vector<PackagedImage>& images);
  static std::string packageDocument(std::string_view title, std::string_view identifier,
                                     const std::vector<PackagedImage>& images, std::string_view languageCode,
                                     foundation::Date modifiedAt);
  static std::string navDocument(std::string_view title);
  static std::string chapterDocument(const nembra::WebEPUBDocumentSnapshot& snapshot, std::string_view title,
                                     const std::vector<PackagedImage>& images);
  static std::string blockMarkup(const nembra::WebEPUBDocumentSnapshot::Block& block,
                                 const std::map<std::string, std::string>& imageHrefs);
  // Drops what XML 1.0 cannot hold, then escapes & < > " '.
  static std::string escapeXML(std::string_view text);
  // One manifest item, written by the same rule for new and appended books.
  static std::string manifestItem(std::string_view id, std::string_view href, std::string_view mediaType);

  // "2026-12-14T06:40:00Z".
  static std::string modificationTime(foundation::Date date);
  // The app language's language code, "en" when it has none.
  static std::string languageCode();
};
