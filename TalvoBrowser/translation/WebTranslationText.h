#pragma once
// Text rules of translation: cutting a long text into pieces a service takes,
// judging a translation, and joining the pieces' translations.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Longest piece sent in one request, in user-perceived characters.
inline constexpr std::size_t maximumTranslationPieceLength = 1200;

// A text of at most maximumLength characters is one piece, untouched. A longer
// one is cut at the last white space (dropped) or sentence mark (kept) of each
// window of maximumLength characters, or hard at the window's end when it has
// neither; pieces are trimmed and empty ones left out. Only white space is
// ever dropped: a space whose character carries a joiner, a non-joiner or an
// emoji modifier is no place to cut.
std::vector<std::string> translationChunks(std::string_view text, std::size_t maximumLength);

// Not empty and not the source again (trimmed, without regard to case).
bool isUsableTranslation(std::string_view translation, std::string_view source);

// Chinese and Japanese pieces join without spaces, others with one; the result is trimmed.
std::string joinTranslatedPieces(const std::vector<std::string>& pieces, std::string_view targetCode);
