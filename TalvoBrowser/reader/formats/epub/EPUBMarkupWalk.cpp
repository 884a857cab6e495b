/*
 * Copies an attribute's trimmed value out of the buffer libxml2 allocates and frees that buffer;
 * an empty attribute reads like an absent one.
 */
#include "reader/formats/epub/EPUBMarkupWalk.h"

#include "reader/text/Unicode.h"

namespace reader::epubmarkup {

std::string attribute(const xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (!value) return {};
  std::string text(text::trimWhitespace(reinterpret_cast<const char*>(value)));
  xmlFree(value);
  return text;
}

} // namespace reader::epubmarkup
