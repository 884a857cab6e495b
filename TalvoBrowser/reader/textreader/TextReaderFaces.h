#pragma once
// The faces of the reader's own screens (its catalog and read-aloud), which
// the window's warm-up looks up before a book is first opened.
#include <vector>

#include "app/style/InterfaceFace.h"

namespace reader {

std::vector<app::InterfaceFace> textReaderFaces();

} // namespace reader
