#pragma once
// One streaming chat request, filled by the chat and the news-anchor task.
// The client cuts nothing: the page fields and messages go out as they are.
#include <optional>
#include <string>
#include <vector>

#include "ai/TalvoAIModels.h"

struct TalvoAIRequest {
  TalvoAIProviderType providerType = TalvoAIProviderType::openAI;
  std::string baseURL;
  std::string credential; // sent unchanged in the dialect's key header
  std::string model;
  std::string pageTitle;
  std::string pageURL;
  std::string pageText;
  std::vector<WebAIPageLink> pageLinks;
  std::string pageHTML;
  std::optional<std::string> customSystemPrompt;
  std::vector<TalvoAIMessage> messages; // oldest first, ending with the user's new message

  bool operator==(const TalvoAIRequest&) const = default;
};
