#pragma once
// The first step of the news-anchor task: asks the selected provider which
// links of a page open single articles and returns those links, in the
// model's order. No state between runs.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ai/TalvoAIClient.h"

struct TalvoNewsAnchorTaskError {
  enum class Kind { noProvider, missingCredential, noLinks, noArticleLinks };
  Kind kind = Kind::noArticleLinks;

  std::string_view localizationKey() const;
  std::string localizedDescription() const;
  bool operator==(const TalvoNewsAnchorTaskError&) const = default;
};

using TalvoNewsAnchorFailure = std::variant<TalvoNewsAnchorTaskError, TalvoAIClientError, runtime::HttpError>;
using TalvoNewsAnchorResult = std::expected<std::vector<WebAIPageLink>, TalvoNewsAnchorFailure>;

// A running task. Dropping it stops the request; its completion is not called.
class TalvoNewsAnchorRun {
public:
  virtual ~TalvoNewsAnchorRun() = default;
};

struct TalvoNewsAnchorTask {
  static constexpr std::size_t maxOfferedLinks = 60;
  static constexpr std::size_t maxChosenLinks = 25;
  static constexpr std::size_t maxLinkTextCharacters = 120;
  static constexpr std::string_view instructions =
      "Identify the links below that open individual news or article pages.\n"
      "Exclude navigation, category, pagination, account, author, menu, and advertisement links.\n"
      "Reply with only a JSON array containing the selected zero-based indices.\n\n";
  static constexpr std::string_view systemPrompt =
      "Return only a valid JSON array of integers. Do not use code fences.";

  // The completion runs later on the main loop, exactly once, unless the run is dropped first.
  static std::unique_ptr<TalvoNewsAnchorRun> run(const WebAIPageSnapshot& snapshot, const TalvoAIProvider& provider,
                                                 std::string apiKey,
                                                 std::function<void(TalvoNewsAnchorResult)> completion,
                                                 TalvoAIClientOptions options = {});

  static std::string prompt(const std::vector<WebAIPageLink>& links);
  // Non-negative whole numbers of the reply's bracketed JSON array, first
  // occurrence only, in the reply's order. Never fails.
  static std::vector<std::int64_t> parseIndices(std::string_view reply);
  // The links the indices name: the first 25 indices, those past the end skipped.
  static std::vector<WebAIPageLink> chosenLinks(const std::vector<WebAIPageLink>& offered,
                                                const std::vector<std::int64_t>& indices);
};
