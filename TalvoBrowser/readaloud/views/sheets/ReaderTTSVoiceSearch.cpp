/*
 * Searches and groups voices as plain data, with no widget involved. The search trims the query,
 * folds its case and looks for it inside the folded name, language name and identifier of each
 * voice; both sides must go through readerTTSFolded or they would not meet. Matches are positions
 * in the list the index was built from, so they mean nothing for another list. The sections are
 * made separately, from the voices that SpeechVoiceOrdering picks for the text's language.
 */
#include "readaloud/views/sheets/ReaderTTSVoiceSearch.h"

#include <unicode/unistr.h>

#include "browser-model/UnicodeText.h"
#include "readaloud/voices/SpeechLanguage.h"
#include "readaloud/voices/SpeechVoiceOrdering.h"

#include <algorithm>

using readaloud::ReaderSpeechVoice;
using readaloud::ReaderSpeechVoiceQuality;
using readaloud::SpeechLanguage;

std::string_view readerTTSVoiceQuery(std::string_view searchText) {
  return ostrel::text::trimmingWhiteSpace(searchText);
}

std::string readerTTSFolded(std::string_view text) {
  bool ascii = true;
  // Read as unsigned char: where char is signed, bytes from 0x80 up would be negative and pass for
  // ASCII.
  for (unsigned char c : text) ascii = ascii && c < 0x80;
  std::string out;
  if (ascii) {
    out.reserve(text.size());
    for (char c : text) out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    return out;
  }
  // One byte outside ASCII sends the whole text through ICU, whose full folding may change the
  // length: "Straße" becomes "strasse".
  auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  unicode.foldCase();
  unicode.toUTF8String(out);
  return out;
}

namespace {

ReaderTTSSearchableVoice searchable(const ReaderSpeechVoice& voice) {
  return {readerTTSFolded(voice.name), readerTTSFolded(SpeechLanguage::displayName(voice.language)),
          readerTTSFolded(voice.language)};
}

bool contains(const ReaderTTSSearchableVoice& voice, const std::string& query) {
  return voice.name.find(query) != std::string::npos || voice.languageName.find(query) != std::string::npos ||
         voice.language.find(query) != std::string::npos;
}

} // namespace

ReaderTTSVoiceSearchIndex::ReaderTTSVoiceSearchIndex(const std::vector<ReaderSpeechVoice>& voices) {
  entries.reserve(voices.size());
  for (const auto& voice : voices) entries.push_back(searchable(voice));
}

std::vector<std::size_t> ReaderTTSVoiceSearchIndex::matches(std::string_view searchText) const {
  const auto query = readerTTSVoiceQuery(searchText);
  // An empty string is found in every text, so without this return a blank field would match all
  // voices.
  if (query.empty()) return {};
  const auto folded = readerTTSFolded(query);
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (contains(entries[i], folded)) found.push_back(i);
  return found;
}

std::vector<ReaderSpeechVoice> readerTTSSearchResults(const std::vector<ReaderSpeechVoice>& voices,
                                                      std::string_view searchText) {
  std::vector<ReaderSpeechVoice> found;
  for (auto index : ReaderTTSVoiceSearchIndex(voices).matches(searchText)) found.push_back(voices[index]);
  return found;
}

ReaderTTSVoiceSections readerTTSVoiceSections(const std::vector<ReaderSpeechVoice>& voices,
                                              std::string_view currentLanguageIdentifier) {
  // The section of the text's language holds the voices that would read it.
  const auto reading = readaloud::SpeechVoiceOrdering::voicesReading(voices, std::string(currentLanguageIdentifier));
  ReaderTTSVoiceSections sections;
  for (const auto& voice : voices) {
    // Compared by address: reading points into this very vector, so an equal copy of a voice would
    // not be found.
    if (std::find(reading.begin(), reading.end(), &voice) == reading.end()) {
      sections.otherLanguages.push_back(voice);
      continue;
    }
    // A novelty voice of premium quality still lands in standard.
    const bool natural = !voice.isNovelty && (voice.quality == ReaderSpeechVoiceQuality::enhanced ||
                                              voice.quality == ReaderSpeechVoiceQuality::premium);
    (natural ? sections.natural : sections.standard).push_back(voice);
  }
  return sections;
}

bool readerTTSVoiceIsMarked(const ReaderSpeechVoice& voice, const std::optional<std::string>& selection,
                            const std::set<std::string>& preferredSelections) {
  return (selection && *selection == voice.id) || preferredSelections.contains(voice.id);
}
