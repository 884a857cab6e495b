// (b) User-script text: the metadata block, the record built from it, the
// page wrapper with its match patterns, and the stored form of the record.
// Input: the script text.
#include <glib.h>

#include <string>

#include "fuzz/FuzzCheck.h"
#include "userscripts/UserScriptRecord.h"
#include "userscripts/UserScriptState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const auto metadata = UserScriptRecord::metadataBlock(text);
  for (const auto& [key, values] : metadata) {
    fuzzCheck(!key.empty(), "a metadata key is empty");
    fuzzCheck(!values.empty(), "a metadata key has no value");
  }
  (void)UserScriptRecord::hasMetadataBlock(text);
  (void)UserScriptRecord::codeWithoutMetadataBlock(text);

  auto record = UserScriptRecord::fromSource(text, "fuzz");
  if (!record) return 0;
  for (const auto& rule : record->matchRules) (void)UserScriptRecord::matchPatternHost(rule);
  (void)record->isConfined("example.com");
  (void)record->wrappedSource({{"example.com", {record->id}}}, true);

  // What is installed must read back from the stored form. Invalid UTF-8 is
  // replaced when written, so only valid text must come back unchanged.
  UserScriptState state;
  state.scripts = {*record};
  state.domainEnabledScriptIDs["example.com"] = {record->id};
  const auto stored = state.encoded();
  const auto restored = UserScriptState::decoded(stored);
  fuzzCheck(restored.has_value(), "an installed script's stored form does not read back");
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    fuzzCheck(*restored == state, "an installed script changes when stored and read back");
  return 0;
}
