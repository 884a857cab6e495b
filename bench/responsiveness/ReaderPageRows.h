#pragma once
// The reader's page rows of the responsiveness table: a page-curl turn, the
// repagination after a font change, and importing a 200 MiB EPUB.
#include <filesystem>
#include <vector>

#include "ResponsivenessStage.h"

namespace responsiveness {

// Files the rows make go into `folder`.
std::vector<Action> readerPageActions(const std::filesystem::path& folder);

} // namespace responsiveness
