#pragma once
// The content-blocking rows of the responsiveness table: the blocking switch,
// a Save of custom rules and an update of both lists with two 40,000-line
// lists enabled, and the first push of a 70,000-rule list into a page.
#include <vector>

#include "ResponsivenessStage.h"

std::vector<responsiveness::Action> contentBlockingActions();
