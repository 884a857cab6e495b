/*
 * Works on provider values only and stores nothing itself. newProvider() and selectType() fill in
 * a type's defaults while the provider is edited; validated() and keyToSave() then decide what may
 * be saved.
 */
#include "ai/center/TalvoAIProviderForm.h"

#include "ai/TalvoAIClient.h"
#include "browser-model/UnicodeText.h"

TalvoAIProvider TalvoAIProviderForm::newProvider() {
  constexpr auto type = TalvoAIProviderType::compatible;
  const auto models = TalvoAIProviderTypes::suggestedModels(type);
  return TalvoAIProvider{foundation::UUID::random(), type, TalvoAIProviderTypes::defaultProviderName(type),
                         TalvoAIProviderTypes::defaultBaseURL(type), models, models.front()};
}

void TalvoAIProviderForm::selectType(TalvoAIProvider& provider, TalvoAIProviderType type) {
  // Read before the type is overwritten: the old type's defaults tell an untouched field from one
  // the user changed.
  const auto old = provider.type;
  provider.type = type;
  if (provider.name.empty() || provider.name == TalvoAIProviderTypes::defaultProviderName(old))
    provider.name = TalvoAIProviderTypes::defaultProviderName(type);
  if (provider.baseURL.empty() || provider.baseURL == TalvoAIProviderTypes::defaultBaseURL(old))
    provider.baseURL = TalvoAIProviderTypes::defaultBaseURL(type);
  // The list is compared as a whole, so one edited model keeps both the list and the selection.
  // front() needs at least one suggested model for the type.
  if (provider.models.empty() || provider.models == TalvoAIProviderTypes::suggestedModels(old)) {
    provider.models = TalvoAIProviderTypes::suggestedModels(type);
    provider.selectedModel = provider.models.front();
  }
}

std::optional<TalvoAIProvider> TalvoAIProviderForm::validated(const TalvoAIProvider& provider) {
  const std::string model(ostrel::text::trimmingWhiteSpace(provider.selectedModel));
  if (ostrel::text::trimmingWhiteSpace(provider.name).empty() || model.empty()) return std::nullopt;
  // The same check the client makes before it sends anything.
  if (!TalvoAIClient::validatedComponents(provider.baseURL)) return std::nullopt;
  // Only the model is trimmed: " m1 " is saved as "m1", while the name keeps its outer spaces.
  auto saved = provider;
  saved.selectedModel = model;
  saved.models = {model};
  return saved;
}

std::optional<std::string> TalvoAIProviderForm::keyToSave(const std::string& credential) {
  if (credential.empty()) return std::nullopt;
  return credential;
}
