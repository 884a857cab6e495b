// libFuzzer harness for the EPUB made from a page's text: any title and
// blocks a page can hand over (broken UTF-8, control characters, markup,
// image addresses) rendered into the chapter, navigation and package
// documents. Input: fields separated by 0xFF bytes; the first is the title,
// each further one a block whose first byte picks its kind (an image block's
// text is its address). Aborts on a broken promise:
// - every document is well-formed XML.
#include "fuzz/FuzzCheck.h"
#include "export/epub/TalvoEPUBDocumentRenderer.h"

#include <libxml/parser.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

void checkWellFormed(const std::string& document, const char* what) {
  xmlDocPtr parsed = xmlReadMemory(document.data(), int(document.size()), "fuzz.xhtml", nullptr,
                                   XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  fuzzCheck(parsed != nullptr, what);
  xmlFreeDoc(parsed);
}

std::vector<std::string_view> fieldsOf(std::string_view text) {
  std::vector<std::string_view> fields;
  while (fields.size() < 64) {
    const auto end = text.find('\xff');
    fields.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return fields;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Block = nembra::WebEPUBDocumentSnapshot::Block;
  static const auto page = *foundation::URL::parse("https://fuzz.test/article");
  const auto fields = fieldsOf(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string title(fields[0]);

  nembra::WebEPUBDocumentSnapshot snapshot{title, page, {}};
  std::vector<TalvoEPUBImageResource> images;
  for (std::size_t index = 1; index < fields.size(); ++index) {
    if (fields[index].empty()) continue;
    const auto kind = Block::Kind(std::uint8_t(fields[index][0]) % 6);
    const std::string text(fields[index].substr(1));
    if (kind == Block::Kind::image) {
      const auto address = foundation::URL::parse(text);
      snapshot.blocks.push_back({kind, {}, address});
      if (address) images.push_back({*address, "\x89PNG", "image/png", "png"});
    } else {
      snapshot.blocks.push_back({kind, text, std::nullopt});
    }
  }
  const auto packaged = TalvoEPUBDocumentRenderer::packagedImages(images, 3);
  checkWellFormed(TalvoEPUBDocumentRenderer::chapterDocument(snapshot, title, packaged), "chapter is well-formed");
  checkWellFormed(TalvoEPUBDocumentRenderer::navDocument(title), "navigation is well-formed");
  checkWellFormed(TalvoEPUBDocumentRenderer::packageDocument(title, title, packaged, title, foundation::Date()),
                  "package is well-formed");
  return 0;
}
