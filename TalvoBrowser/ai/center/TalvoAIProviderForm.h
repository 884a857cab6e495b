#pragma once
// The provider editor's rules, apart from its widgets: the defaults of a new
// provider, what a change of type carries over, and the check before saving.
#include <optional>
#include <string>

#include "ai/TalvoAIModels.h"

struct TalvoAIProviderForm {
  // A new provider with the defaults of the compatible type and a new id.
  static TalvoAIProvider newProvider();
  // Untouched defaults of the old type follow the new one; the user's own values stay.
  static void selectType(TalvoAIProvider& provider, TalvoAIProviderType type);
  // The provider as saved (the model trimmed and the only one listed), or none
  // when the name or model is blank or the base address is one the client refuses.
  static std::optional<TalvoAIProvider> validated(const TalvoAIProvider& provider);
  // An empty field keeps the stored key; any other text replaces it.
  static std::optional<std::string> keyToSave(const std::string& credential);
};
