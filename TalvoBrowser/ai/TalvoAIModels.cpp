/*
 * Holds the fixed tables behind the AI enums and the JSON coding of providers, actions, messages
 * and history entries. One row per provider type gives its raw text, name, address, model and
 * dialect; smaller tables pair scopes, displays and roles with their raw text. Enums are written
 * as that raw text and looked up again on reading, where unknown text is a failure. The record
 * coders build on this field by field, so changing a raw text or field name makes JSON written
 * earlier unreadable.
 */
#include "ai/TalvoAIModels.h"

#include <array>
#include <utility>

#include "language/AppLanguage.h"

namespace {

// The views point at string literals, which live as long as the program, so rows can be copied and
// their views handed out freely.
struct ProviderTypeRow {
  TalvoAIProviderType type;
  std::string_view raw;
  std::string_view name; // empty: localised (the compatible type)
  std::string_view baseURL;
  std::string_view model;
  TalvoAIWireDialect dialect;
};

constexpr std::string_view openAIBaseURL = "https://api.openai.com";

// Row order is the order all() returns, and the first row is what rowOf falls back on. The count
// must match the rows: with one row too few, the array would end in a zeroed row that all() would
// still list.
constexpr std::array<ProviderTypeRow, 7> providerTypeRows{{
    {TalvoAIProviderType::openAI, "openAI", "OpenAI", openAIBaseURL, "gpt-4.1", TalvoAIWireDialect::chatCompletions},
    {TalvoAIProviderType::claude, "claude", "Claude", "https://api.anthropic.com", "claude-sonnet-4-20250514",
     TalvoAIWireDialect::messages},
    {TalvoAIProviderType::kimi, "kimi", "Kimi", "https://api.moonshot.cn", "moonshot-v1-8k",
     TalvoAIWireDialect::chatCompletions},
    {TalvoAIProviderType::glm4V, "glm4V", "GLM-4V", "https://open.bigmodel.cn/api/paas", "glm-4v",
     TalvoAIWireDialect::chatCompletions},
    {TalvoAIProviderType::gemini, "gemini", "Gemini", "https://generativelanguage.googleapis.com", "gemini-2.5-flash",
     TalvoAIWireDialect::generateContent},
    {TalvoAIProviderType::deepSeek, "deepSeek", "DeepSeek", "https://api.deepseek.com", "deepseek-chat",
     TalvoAIWireDialect::chatCompletions},
    {TalvoAIProviderType::compatible, "compatible", "", openAIBaseURL, "gpt-4.1", TalvoAIWireDialect::chatCompletions},
}};

// Always returns a real row, so callers need no check; a type without a row is treated like the
// first one, openAI.
const ProviderTypeRow& rowOf(TalvoAIProviderType type) {
  for (const auto& row : providerTypeRows) {
    if (row.type == type) return row;
  }
  return providerTypeRows.front();
}

// Compares exactly, case included: "popup" finds its value, while "Popup" gives none.
template <class Enum, std::size_t N>
std::optional<Enum> fromRawIn(const std::array<std::pair<Enum, std::string_view>, N>& table, std::string_view raw) {
  for (const auto& [value, text] : table) {
    if (text == raw) return value;
  }
  return std::nullopt;
}

// A value missing from its table is written as the first entry's text, so a scope left out of
// scopeTable would be saved as "textSelection" and read back as that. The table must not be empty.
template <class Enum, std::size_t N>
std::string_view rawIn(const std::array<std::pair<Enum, std::string_view>, N>& table, Enum value) {
  for (const auto& [candidate, text] : table) {
    if (candidate == value) return text;
  }
  return table.front().second;
}

constexpr std::array<std::pair<TalvoAIActionScope, std::string_view>, 2> scopeTable{{
    {TalvoAIActionScope::textSelection, "textSelection"},
    {TalvoAIActionScope::wholePage, "wholePage"},
}};
constexpr std::array<std::pair<TalvoAIActionDisplay, std::string_view>, 3> displayTable{{
    {TalvoAIActionDisplay::popup, "popup"},
    {TalvoAIActionDisplay::newTab, "newTab"},
    {TalvoAIActionDisplay::splitScreen, "splitScreen"},
}};
constexpr std::array<std::pair<TalvoAIMessage::Role, std::string_view>, 2> roleTable{{
    {TalvoAIMessage::Role::user, "user"},
    {TalvoAIMessage::Role::assistant, "assistant"},
}};

// Relies on fail not returning, since the line after it reads the value unchecked. The raw text
// goes into the message to show what was found.
template <class Enum>
Enum decodeRaw(const foundation::JsonDecoder& decoder, std::optional<Enum> (*fromRaw)(std::string_view)) {
  const std::string raw = decoder.decodeString();
  const auto value = fromRaw(raw);
  if (!value) decoder.fail(foundation::DecodingError::Kind::dataCorrupted, "unknown value \"" + raw + "\"");
  return *value;
}

} // namespace

std::string_view toRaw(TalvoAIProviderType type) { return rowOf(type).raw; }

// Searches the rows itself and gives none for unknown text, where rowOf would fall back on openAI;
// decoding needs that difference to reject the text.
std::optional<TalvoAIProviderType> talvoAIProviderTypeFromRaw(std::string_view raw) {
  for (const auto& row : providerTypeRows) {
    if (row.raw == raw) return row.type;
  }
  return std::nullopt;
}

const std::vector<TalvoAIProviderType>& TalvoAIProviderTypes::all() {
  // Built once, on the first call, from the table, so a new row shows up here without further
  // change. The returned reference stays valid until the program ends.
  static const std::vector<TalvoAIProviderType> types = [] {
    std::vector<TalvoAIProviderType> list;
    for (const auto& row : providerTypeRows) list.push_back(row.type);
    return list;
  }();
  return types;
}

std::string TalvoAIProviderTypes::displayName(TalvoAIProviderType type) {
  const auto& row = rowOf(type);
  // An empty name marks the compatible type. Its text is looked up on each call and not kept.
  return row.name.empty() ? AppLanguage::localized("ai.provider.compatible") : std::string(row.name);
}

std::string TalvoAIProviderTypes::defaultProviderName(TalvoAIProviderType type) {
  const auto& row = rowOf(type);
  // Differs from displayName only for the compatible type, which takes another key here; for the
  // rest both give the row's name, such as "Kimi".
  return row.name.empty() ? AppLanguage::localized("ai.provider.customName") : std::string(row.name);
}

std::string TalvoAIProviderTypes::defaultBaseURL(TalvoAIProviderType type) { return std::string(rowOf(type).baseURL); }

std::vector<std::string> TalvoAIProviderTypes::suggestedModels(TalvoAIProviderType type) {
  // A list of exactly one entry, the row's model: for deepSeek it is {"deepseek-chat"}.
  return {std::string(rowOf(type).model)};
}

TalvoAIWireDialect TalvoAIProviderTypes::dialect(TalvoAIProviderType type) { return rowOf(type).dialect; }

std::string_view toRaw(TalvoAIActionScope scope) { return rawIn(scopeTable, scope); }
std::optional<TalvoAIActionScope> talvoAIActionScopeFromRaw(std::string_view raw) { return fromRawIn(scopeTable, raw); }
const std::vector<TalvoAIActionScope>& allTalvoAIActionScopes() {
  // Written out by hand, unlike the provider types: a new scope has to be added both here and in
  // scopeTable.
  static const std::vector<TalvoAIActionScope> all{TalvoAIActionScope::textSelection, TalvoAIActionScope::wholePage};
  return all;
}

std::string_view toRaw(TalvoAIActionDisplay display) { return rawIn(displayTable, display); }
std::optional<TalvoAIActionDisplay> talvoAIActionDisplayFromRaw(std::string_view raw) {
  return fromRawIn(displayTable, raw);
}
const std::vector<TalvoAIActionDisplay>& allTalvoAIActionDisplays() {
  // Also a separate list; a display added only to displayTable could be decoded but would not be
  // listed here.
  static const std::vector<TalvoAIActionDisplay> all{TalvoAIActionDisplay::popup, TalvoAIActionDisplay::newTab,
                                                     TalvoAIActionDisplay::splitScreen};
  return all;
}

std::string_view toRaw(TalvoAIMessage::Role role) { return rawIn(roleTable, role); }
std::optional<TalvoAIMessage::Role> talvoAIMessageRoleFromRaw(std::string_view raw) {
  return fromRawIn(roleTable, raw);
}

foundation::Json jsonEncode(const foundation::JsonEncoder&, TalvoAIProviderType type) {
  return foundation::Json(std::string(toRaw(type)));
}
// The type_identity argument carries no data; it only lets overload resolution pick the decoder
// for the wanted type, as in the decoders below.
TalvoAIProviderType jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<TalvoAIProviderType>) {
  return decodeRaw(decoder, &talvoAIProviderTypeFromRaw);
}
foundation::Json jsonEncode(const foundation::JsonEncoder&, TalvoAIActionScope scope) {
  return foundation::Json(std::string(toRaw(scope)));
}
TalvoAIActionScope jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<TalvoAIActionScope>) {
  return decodeRaw(decoder, &talvoAIActionScopeFromRaw);
}
foundation::Json jsonEncode(const foundation::JsonEncoder&, TalvoAIActionDisplay display) {
  return foundation::Json(std::string(toRaw(display)));
}
TalvoAIActionDisplay jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<TalvoAIActionDisplay>) {
  return decodeRaw(decoder, &talvoAIActionDisplayFromRaw);
}

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const TalvoAIProvider& provider) {
  auto object = encoder.object();
  object.encode("id", provider.id);
  // Goes through the enum encoder above, so a claude provider is written with "type": "claude",
  // not with a number.
  object.encode("type", provider.type);
  object.encode("name", provider.name);
  object.encode("baseURL", provider.baseURL);
  object.encode("models", provider.models);
  object.encode("selectedModel", provider.selectedModel);
  return object.take();
}

// Reads the same six names the encoder writes; a field renamed on one side only would no longer
// survive a save and load.
TalvoAIProvider jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<TalvoAIProvider>) {
  TalvoAIProvider provider;
  provider.id = decoder.decode<foundation::UUID>("id");
  provider.type = decoder.decode<TalvoAIProviderType>("type");
  provider.name = decoder.decode<std::string>("name");
  provider.baseURL = decoder.decode<std::string>("baseURL");
  provider.models = decoder.decode<std::vector<std::string>>("models");
  provider.selectedModel = decoder.decode<std::string>("selectedModel");
  return provider;
}

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const TalvoAIAction& action) {
  auto object = encoder.object();
  object.encode("id", action.id);
  object.encode("name", action.name);
  object.encode("systemPrompt", action.systemPrompt);
  object.encode("userPrompt", action.userPrompt);
  // The one field of an action written with encodeIfPresent; the decoder reads it with
  // decodeIfPresent, and the two have to change together.
  object.encodeIfPresent("providerID", action.providerID);
  object.encode("modelOverride", action.modelOverride);
  object.encode("display", action.display);
  object.encode("scope", action.scope);
  return object.take();
}

TalvoAIAction jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<TalvoAIAction>) {
  TalvoAIAction action;
  action.id = decoder.decode<foundation::UUID>("id");
  action.name = decoder.decode<std::string>("name");
  action.systemPrompt = decoder.decode<std::string>("systemPrompt");
  action.userPrompt = decoder.decode<std::string>("userPrompt");
  action.providerID = decoder.decodeIfPresent<foundation::UUID>("providerID");
  action.modelOverride = decoder.decode<std::string>("modelOverride");
  action.display = decoder.decode<TalvoAIActionDisplay>("display");
  action.scope = decoder.decode<TalvoAIActionScope>("scope");
  return action;
}

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const TalvoAIMessage& message) {
  auto object = encoder.object();
  object.encode("id", message.id);
  // Turned into raw text by hand, as the role has no JSON coder of its own here, unlike the scope
  // and display enums.
  object.encode("role", std::string(toRaw(message.role)));
  object.encode("content", message.content);
  return object.take();
}

TalvoAIMessage jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<TalvoAIMessage>) {
  TalvoAIMessage message;
  message.id = decoder.decode<foundation::UUID>("id");
  // The counterpart of the encoder's hand-made text: at("role") gives decodeRaw the decoder for
  // that one field, so "assistant" becomes Role::assistant and a text such as "system" fails.
  message.role = decodeRaw(decoder.at("role"), &talvoAIMessageRoleFromRaw);
  message.content = decoder.decode<std::string>("content");
  return message;
}

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const TalvoAIHistoryEntry& entry) {
  auto object = encoder.object();
  object.encode("id", entry.id);
  object.encode("createdAt", entry.createdAt);
  object.encode("pageTitle", entry.pageTitle);
  object.encode("pageURL", entry.pageURL);
  object.encode("providerName", entry.providerName);
  object.encode("model", entry.model);
  // Each message is written by the message encoder above, so an entry holds its whole conversation
  // as a nested array.
  object.encode("messages", entry.messages);
  return object.take();
}

TalvoAIHistoryEntry jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<TalvoAIHistoryEntry>) {
  TalvoAIHistoryEntry entry;
  entry.id = decoder.decode<foundation::UUID>("id");
  entry.createdAt = decoder.decode<foundation::Date>("createdAt");
  entry.pageTitle = decoder.decode<std::string>("pageTitle");
  entry.pageURL = decoder.decode<std::string>("pageURL");
  entry.providerName = decoder.decode<std::string>("providerName");
  entry.model = decoder.decode<std::string>("model");
  // Nothing here catches a failure, so a single message with an unknown role fails the entire
  // entry, not just that message.
  entry.messages = decoder.decode<std::vector<TalvoAIMessage>>("messages");
  return entry;
}
