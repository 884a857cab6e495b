#pragma once
// The voice sheet's lists as plain functions: the search over voices, the
// split of the current language's voices into natural and standard ones, the
// voices of other languages, and which rows are marked. Every list keeps the
// order of the voices it was given.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "readaloud/voices/ReaderSpeechVoice.h"

// The query: the text without white space and line ends at both ends.
std::string_view readerTTSVoiceQuery(std::string_view searchText);
// Case folded (ICU's default folding); accents and width stay as they are.
std::string readerTTSFolded(std::string_view text);

// The folded texts a voice is found by, made once per list of voices (and
// app language, since the language's display name is one of them).
struct ReaderTTSSearchableVoice {
  std::string name;
  std::string languageName;
  std::string language;
};

class ReaderTTSVoiceSearchIndex {
public:
  ReaderTTSVoiceSearchIndex() = default;
  explicit ReaderTTSVoiceSearchIndex(const std::vector<readaloud::ReaderSpeechVoice>& voices);

  // The voices whose name, language display name or language identifier
  // contains the trimmed query as one piece, ignoring case; none for an empty query.
  std::vector<std::size_t> matches(std::string_view searchText) const;
  std::size_t size() const { return entries.size(); }

private:
  std::vector<ReaderTTSSearchableVoice> entries;
};

// The same search without an index (each text folded on the spot).
std::vector<readaloud::ReaderSpeechVoice>
readerTTSSearchResults(const std::vector<readaloud::ReaderSpeechVoice>& voices, std::string_view searchText);

struct ReaderTTSVoiceSections {
  std::vector<readaloud::ReaderSpeechVoice> natural;
  std::vector<readaloud::ReaderSpeechVoice> standard;
  std::vector<readaloud::ReaderSpeechVoice> otherLanguages;
};

// Natural: the current language's voices of enhanced or premium quality that
// are no novelty voices; standard: its other voices; then all other languages.
ReaderTTSVoiceSections readerTTSVoiceSections(const std::vector<readaloud::ReaderSpeechVoice>& voices,
                                              std::string_view currentLanguageIdentifier);

bool readerTTSVoiceIsMarked(const readaloud::ReaderSpeechVoice& voice, const std::optional<std::string>& selection,
                            const std::set<std::string>& preferredSelections);
