#include "ai/TalvoNewsAnchorTask.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <utility>

#include "ai/TalvoAIText.h"
#include "language/AppLanguage.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"

namespace {

// "+12", "-3", "7": the whole text, nothing else.
std::optional<std::int64_t> wholeDecimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // from_chars takes "-" only before a digit, so "-" alone and "--1" fail above.
  return value;
}

std::optional<std::int64_t> indexOf(const nlohmann::json& element) {
  if (element.is_boolean()) return element.get<bool>() ? 1 : 0;
  if (element.is_number_unsigned()) {
    const auto value = element.get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  if (element.is_number_integer()) return element.get<std::int64_t>();
  if (element.is_number_float()) {
    const double value = std::trunc(element.get<double>());
    if (!std::isfinite(value) || value < -9.2e18 || value > 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  if (element.is_string()) return wholeDecimal(element.get_ref<const std::string&>());
  return std::nullopt;
}

class Run final : public TalvoNewsAnchorRun {
public:
  Run(std::vector<WebAIPageLink> offered, std::function<void(TalvoNewsAnchorResult)> completion)
      : offered(std::move(offered)), completion(std::move(completion)) {}

  void fail(TalvoNewsAnchorFailure failure) {
    // Reported through the main loop like every other outcome.
    pendingFailure = std::move(failure);
    reporter = runtime::runWhenIdle(lifetime.guard([this] { complete(std::unexpected(std::move(*pendingFailure))); }));
  }

  void start(TalvoAIRequest request, TalvoAIClientOptions options) {
    stream = TalvoAIClient::stream(std::move(request),
                                   {.onPiece = [this](std::string piece) { reply += piece; },
                                    .onFinish = lifetime.guard([this](std::optional<TalvoAIStreamError> error) {
                                      streamEnded(std::move(error));
                                    })},
                                   options);
  }

private:
  void streamEnded(std::optional<TalvoAIStreamError> error) {
    if (error) {
      std::visit([this](auto& failure) { complete(std::unexpected(TalvoNewsAnchorFailure(failure))); }, *error);
      return;
    }
    auto chosen = TalvoNewsAnchorTask::chosenLinks(offered, TalvoNewsAnchorTask::parseIndices(reply));
    if (chosen.empty()) {
      complete(std::unexpected(TalvoNewsAnchorTaskError{TalvoNewsAnchorTaskError::Kind::noArticleLinks}));
      return;
    }
    complete(std::move(chosen));
  }

  void complete(TalvoNewsAnchorResult result) {
    if (auto done = std::move(completion)) done(std::move(result));
  }

  std::vector<WebAIPageLink> offered;
  std::function<void(TalvoNewsAnchorResult)> completion;
  std::optional<TalvoNewsAnchorFailure> pendingFailure;
  std::string reply;
  runtime::SourceHandle reporter;
  std::unique_ptr<TalvoAIStream> stream;
  runtime::LifetimeToken lifetime;
};

} // namespace

std::string_view TalvoNewsAnchorTaskError::localizationKey() const {
  switch (kind) {
  case Kind::noProvider: return "ai.error.noProvider";
  case Kind::missingCredential: return "ai.error.missingKey";
  case Kind::noLinks: return "task.noLinks";
  case Kind::noArticleLinks: return "task.noArticleLinks";
  }
  return "task.noArticleLinks";
}

std::string TalvoNewsAnchorTaskError::localizedDescription() const { return AppLanguage::localized(localizationKey()); }

std::string TalvoNewsAnchorTask::prompt(const std::vector<WebAIPageLink>& links) {
  std::string text(instructions);
  for (std::size_t index = 0; index < links.size(); ++index) {
    if (index > 0) text += '\n';
    text += std::to_string(index);
    text += '\t';
    text += prefixOfCharacters(links[index].text, maxLinkTextCharacters);
    text += '\t';
    text += links[index].href;
  }
  return text;
}

std::vector<std::int64_t> TalvoNewsAnchorTask::parseIndices(std::string_view reply) {
  const auto open = reply.find('[');
  const auto close = reply.rfind(']');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return {};
  const auto array = nlohmann::json::parse(reply.substr(open, close - open + 1), nullptr, false);
  if (array.is_discarded() || !array.is_array()) return {};
  std::vector<std::int64_t> indices;
  std::unordered_set<std::int64_t> seen;
  for (const auto& element : array) {
    const auto index = indexOf(element);
    if (!index || *index < 0 || !seen.insert(*index).second) continue;
    indices.push_back(*index);
  }
  return indices;
}

std::vector<WebAIPageLink> TalvoNewsAnchorTask::chosenLinks(const std::vector<WebAIPageLink>& offered,
                                                            const std::vector<std::int64_t>& indices) {
  std::vector<WebAIPageLink> chosen;
  const std::size_t kept = std::min(indices.size(), maxChosenLinks);
  for (std::size_t i = 0; i < kept; ++i) {
    const auto index = static_cast<std::uint64_t>(indices[i]);
    if (index < offered.size()) chosen.push_back(offered[index]);
  }
  return chosen;
}

std::unique_ptr<TalvoNewsAnchorRun> TalvoNewsAnchorTask::run(const WebAIPageSnapshot& snapshot,
                                                             const TalvoAIProvider& provider, std::string apiKey,
                                                             std::function<void(TalvoNewsAnchorResult)> completion,
                                                             TalvoAIClientOptions options) {
  const std::size_t offeredCount = std::min(snapshot.links.size(), maxOfferedLinks);
  std::vector<WebAIPageLink> offered(snapshot.links.begin(),
                                     snapshot.links.begin() + static_cast<std::ptrdiff_t>(offeredCount));
  auto run = std::make_unique<Run>(offered, std::move(completion));
  if (apiKey.empty()) {
    run->fail(TalvoNewsAnchorTaskError{TalvoNewsAnchorTaskError::Kind::missingCredential});
    return run;
  }
  if (offered.empty()) {
    run->fail(TalvoNewsAnchorTaskError{TalvoNewsAnchorTaskError::Kind::noLinks});
    return run;
  }
  TalvoAIRequest request;
  request.providerType = provider.type;
  request.baseURL = provider.baseURL;
  request.credential = std::move(apiKey);
  request.model = provider.selectedModel;
  request.customSystemPrompt = std::string(systemPrompt);
  request.messages.push_back(TalvoAIMessage{foundation::UUID::random(), TalvoAIMessage::Role::user, prompt(offered)});
  run->start(std::move(request), options);
  return run;
}
