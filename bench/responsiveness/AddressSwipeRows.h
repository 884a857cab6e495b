#pragma once
// The address swipe rows of the responsiveness table: a browser window below
// 700 px with three tabs, its capsule's gesture driven as GTK reports a
// finger: a hundred swipes started and let go within a second, a swipe into a
// tab still loading, and one whose tab closes on the way.
#include <filesystem>
#include <vector>

#include "ResponsivenessStage.h"

namespace responsiveness {

// The rows' pages go into `folder`.
std::vector<Action> addressSwipeActions(const std::filesystem::path& folder);

} // namespace responsiveness
