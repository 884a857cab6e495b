#pragma once
// Small text helpers of the AI services.
#include <cstddef>
#include <string>
#include <string_view>

// The first `count` user-perceived characters (extended grapheme clusters) of
// UTF-8 text; the whole text when it has fewer.
std::string_view prefixOfCharacters(std::string_view text, std::size_t count);

// Text for a label that must stay quick to lay out: at most `limit` bytes,
// cut before a whole character, with an ellipsis when cut.
std::string boundedForDisplay(std::string_view text, std::size_t limit = 4000);
