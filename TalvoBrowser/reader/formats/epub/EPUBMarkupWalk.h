#pragma once
// Reading a parsed chapter tree: element names and attributes, and a walk in
// document order that keeps no stack of its own (the tree's depth is the
// chapter's to choose).
#include <libxml/tree.h>

#include <array>
#include <string>
#include <string_view>

namespace reader::epubmarkup {

// The element's name without a namespace prefix ("m:math" is "math"); empty
// for anything but an element.
inline std::string_view localName(const xmlNode* node) {
  if (node->type != XML_ELEMENT_NODE || !node->name) return {};
  std::string_view name = reinterpret_cast<const char*>(node->name);
  if (const auto colon = name.rfind(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
  return name;
}

inline bool isNamed(const xmlNode* node, std::string_view name) { return localName(node) == name; }

template <std::size_t N>
bool isOneOf(const xmlNode* node, const std::array<const char*, N>& names) {
  const auto name = localName(node);
  if (name.empty()) return false;
  for (const char* each : names)
    if (name == each) return true;
  return false;
}

// The attribute's value with surrounding white space trimmed; empty when absent.
std::string attribute(const xmlNode* node, const char* name);

// Visits the subtree below `root` in document order: `enter` sees every node
// and says whether to go below it, `leave` sees every element whose children
// were visited.
template <typename Enter, typename Leave>
void walk(xmlNode* root, Enter enter, Leave leave) {
  xmlNode* node = root ? root->children : nullptr;
  while (node) {
    if (enter(node) && node->children) {
      node = node->children;
      continue;
    }
    while (node != root && !node->next) {
      node = node->parent;
      if (node != root) leave(node);
    }
    if (node == root) return;
    node = node->next;
  }
}

} // namespace reader::epubmarkup
