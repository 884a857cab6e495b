#pragma once
// The AI services' plain values: configured providers, saved actions, chat
// messages, recorded chats and the page a chat is about, with their stored
// JSON forms. A provider's key is not among them: it lives only in the
// Secret Service (TalvoAICredentialStore).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Date.h"
#include "foundation/JsonCoding.h"
#include "foundation/URL.h"
#include "foundation/UUID.h"
#include "nembra/WebPageValues.h"

using nembra::WebAIPageLink;
using nembra::WebAIPageSnapshot;

// The three ways providers speak on the wire.
enum class TalvoAIWireDialect { chatCompletions, messages, generateContent };

enum class TalvoAIProviderType { openAI, claude, kimi, glm4V, gemini, deepSeek, compatible };

std::string_view toRaw(TalvoAIProviderType type);
// Exact raw text only (letter case counts).
std::optional<TalvoAIProviderType> talvoAIProviderTypeFromRaw(std::string_view raw);

struct TalvoAIProviderTypes {
  // Every type in picker order.
  static const std::vector<TalvoAIProviderType>& all();
  // Localised for `compatible`, fixed for the named services.
  static std::string displayName(TalvoAIProviderType type);
  static std::string defaultProviderName(TalvoAIProviderType type);
  // "https", no trailing "/".
  static std::string defaultBaseURL(TalvoAIProviderType type);
  // Exactly one entry.
  static std::vector<std::string> suggestedModels(TalvoAIProviderType type);
  static TalvoAIWireDialect dialect(TalvoAIProviderType type);
};

struct TalvoAIProvider {
  foundation::UUID id; // also the account of its key in the Secret Service
  TalvoAIProviderType type = TalvoAIProviderType::openAI;
  std::string name;
  std::string baseURL;
  std::vector<std::string> models;
  std::string selectedModel;

  bool operator==(const TalvoAIProvider&) const = default;
};

enum class TalvoAIActionScope { textSelection, wholePage };
std::string_view toRaw(TalvoAIActionScope scope);
std::optional<TalvoAIActionScope> talvoAIActionScopeFromRaw(std::string_view raw);
const std::vector<TalvoAIActionScope>& allTalvoAIActionScopes();

enum class TalvoAIActionDisplay { popup, newTab, splitScreen };
std::string_view toRaw(TalvoAIActionDisplay display);
std::optional<TalvoAIActionDisplay> talvoAIActionDisplayFromRaw(std::string_view raw);
const std::vector<TalvoAIActionDisplay>& allTalvoAIActionDisplays();

struct TalvoAIAction {
  foundation::UUID id;
  std::string name;
  std::string systemPrompt;
  std::string userPrompt;
  std::optional<foundation::UUID> providerID; // none: the selected provider
  std::string modelOverride;                  // empty: the provider's selected model
  TalvoAIActionDisplay display = TalvoAIActionDisplay::popup;
  TalvoAIActionScope scope = TalvoAIActionScope::textSelection;

  bool operator==(const TalvoAIAction&) const = default;
};

struct TalvoAIMessage {
  enum class Role { user, assistant };

  foundation::UUID id;
  Role role = Role::user;
  std::string content;

  bool operator==(const TalvoAIMessage&) const = default;
};

// A line of the program's own in an agent's answer (a visit, a refusal, a
// tool run), never part of its text: where in the text it stands.
struct TalvoAIProgramLine {
  std::size_t at = 0;
  std::string text;
  bool operator==(const TalvoAIProgramLine&) const = default;
};

std::string_view toRaw(TalvoAIMessage::Role role);
std::optional<TalvoAIMessage::Role> talvoAIMessageRoleFromRaw(std::string_view raw);

struct TalvoAIHistoryEntry {
  foundation::UUID id;
  foundation::Date createdAt;
  std::string pageTitle;
  std::string pageURL;      // absolute URL text
  std::string providerName; // as it was when recorded
  std::string model;
  std::vector<TalvoAIMessage> messages;

  bool operator==(const TalvoAIHistoryEntry&) const = default;
};

// The page a chat is about; never stored. A new id for every context lets a
// late page snapshot tell whether its context is still the one shown.
class TalvoAIPageContext {
public:
  TalvoAIPageContext(std::string title, foundation::URL url) : title_(std::move(title)), url_(std::move(url)) {}

  const foundation::UUID& id() const { return id_; }
  const std::string& title() const { return title_; }
  const foundation::URL& url() const { return url_; }

  std::string visibleText;
  std::vector<WebAIPageLink> links;
  std::string sanitizedHTML;

  bool operator==(const TalvoAIPageContext&) const = default;

private:
  foundation::UUID id_ = foundation::UUID::random();
  std::string title_;
  foundation::URL url_;
};

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, TalvoAIProviderType type);
TalvoAIProviderType jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<TalvoAIProviderType>);
foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, TalvoAIActionScope scope);
TalvoAIActionScope jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<TalvoAIActionScope>);
foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, TalvoAIActionDisplay display);
TalvoAIActionDisplay jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<TalvoAIActionDisplay>);
foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const TalvoAIProvider& provider);
TalvoAIProvider jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<TalvoAIProvider>);
foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const TalvoAIAction& action);
TalvoAIAction jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<TalvoAIAction>);
foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const TalvoAIMessage& message);
TalvoAIMessage jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<TalvoAIMessage>);
foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const TalvoAIHistoryEntry& entry);
TalvoAIHistoryEntry jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<TalvoAIHistoryEntry>);
