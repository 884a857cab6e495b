#pragma once
// The content-blocking rows of the responsiveness table: the blocking switch
// and a Save of custom rules with two 40,000-line lists enabled, and the first
// push of a 70,000-rule list into a page.
#include <vector>

#include "ResponsivenessStage.h"

std::vector<responsiveness::Action> contentBlockingActions();
