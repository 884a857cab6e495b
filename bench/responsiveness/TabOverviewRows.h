#pragma once
// The tab overview rows of the responsiveness table: a browser window of 200
// tabs, its overview opened through the window's command, and a tab picked in
// it by its row's button.
#include <filesystem>
#include <vector>

#include "ResponsivenessStage.h"

namespace responsiveness {

// The rows' pages go into `folder`.
std::vector<Action> tabOverviewActions(const std::filesystem::path& folder);

} // namespace responsiveness
