/*
 * Joins the catalog's faces and the read-aloud faces into one list, catalog first, without
 * removing duplicates.
 */
#include "reader/textreader/TextReaderFaces.h"

#include "readaloud/views/ReaderTTSStyle.h"
#include "reader/chrome/ReaderCatalogPanel.h"

namespace reader {

std::vector<app::InterfaceFace> textReaderFaces() {
  auto faces = ReaderCatalogFaces::all();
  for (const auto face : readaloud::ReaderTTSFaces::all()) faces.push_back(face);
  return faces;
}

} // namespace reader
