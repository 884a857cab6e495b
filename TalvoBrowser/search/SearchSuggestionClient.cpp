/*
 * Turns a typed query into a list of suggestions from the chosen engine's service.
 * fetchSuggestions trims the query, endpoint picks the address together with the reply format,
 * fetchData does the exchange, parse hands the body to the parser for that format, and filtered
 * drops blanks, repeats and the query itself. The parsers answer a bad reply with an empty list,
 * so it looks the same as a reply without suggestions. Building, parsing and filtering are static
 * and share no state; the object itself holds the options, the HTTP client and the lifetime token
 * that late replies check.
 */
#include "search/SearchSuggestionClient.h"

#include <glib.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <nlohmann/json.hpp>

#include <unordered_set>

#include "browser-model/UnicodeText.h"
#include "foundation/AsciiText.h"
#include "foundation/URLComponents.h"
#include "runtime/GLibOwnership.h"
#include "runtime/MainLoop.h"

namespace {

// The format travels with the address, so the parser for a reply is settled at the moment its
// service is chosen. Values are handed over as plain query items, without any escaping here.
std::optional<SearchSuggestionClient::Endpoint> makeEndpoint(const char* host, const char* path,
                                                             std::vector<foundation::URLQueryItem> items,
                                                             SearchSuggestionClient::ResponseFormat format) {
  foundation::URLComponents components;
  components.scheme = "https";
  components.setHost(host);
  components.setPath(path);
  components.setQueryItems(items);
  const auto url = components.url();
  if (!url) return std::nullopt;
  return SearchSuggestionClient::Endpoint{*url, format};
}

foundation::URLQueryItem item(std::string name, std::string_view value) {
  return foundation::URLQueryItem{std::move(name), std::string(value)};
}

// A suggestion is one line of text: control characters from the reply (a JSON
// "\u0000" among them) are dropped, line breaks and tabs become blanks.
std::string cleanedSuggestion(std::string_view text) {
  std::string cleaned;
  cleaned.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    // Testing single bytes cannot hit the middle of a character, because every byte of a
    // multi-byte UTF-8 sequence is 0x80 or above. With a tab and a NUL in it, "a\tb\0c" comes out
    // as "a bc".
    if (byte < 0x20 || byte == 0x7F) {
      if (byte == '\t' || byte == '\n' || byte == '\r' || byte == '\v' || byte == '\f') cleaned += ' ';
      continue;
    }
    // C1 controls, U+0080 to U+009F, are 0xC2 0x80 to 0xC2 0x9F in UTF-8.
    if (byte == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) <= 0x9F &&
        static_cast<unsigned char>(text[at + 1]) >= 0x80) {
      // Steps onto the second byte, and the loop then steps past it, so the pair vanishes whole.
      // U+0085 (0xC2 0x85) is dropped this way, while a no-break space (0xC2 0xA0) lies outside
      // the range and is kept.
      ++at;
      continue;
    }
    cleaned += text[at];
  }
  return cleaned;
}

// Full case folding rather than lowercasing: "Straße" and "STRASSE" both give "strasse". Accents
// survive, so "é" and "e" still differ here; foldingKey is the one that removes them.
std::string caseFolded(std::string_view text) {
  return runtime::GLibText(g_utf8_casefold(text.data(), static_cast<gssize>(text.size()))).str();
}

// Collects suggestions in document order. libxml2 passes the object back as the callback's untyped
// context, so it must outlive the parser context.
struct GoogleSuggestionXMLDelegate {
  std::vector<std::string> suggestions;

  static void startElement(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar*, int,
                           const xmlChar**, int attributeCount, int, const xmlChar** attributes) {
    auto* self = static_cast<GoogleSuggestionXMLDelegate*>(context);
    // Only the local name and the absence of a prefix count; the namespace URI is ignored.
    if (prefix || std::string_view(reinterpret_cast<const char*>(localname)) != "suggestion") return;
    for (int i = 0; i < attributeCount; ++i) {
      const xmlChar** attribute = attributes + i * 5; // localname, prefix, URI, value, end
      if (attribute[1] || std::string_view(reinterpret_cast<const char*>(attribute[0])) != "data") continue;
      // The value is not null-terminated. It runs from the fourth pointer up to the fifth, so its
      // length has to come from their difference.
      const auto* begin = reinterpret_cast<const char*>(attribute[3]);
      const auto* end = reinterpret_cast<const char*>(attribute[4]);
      self->suggestions.push_back(cleanedSuggestion(std::string_view(begin, static_cast<std::size_t>(end - begin))));
      return;
    }
  }
};

// Stands in for libxml2's own reporting, which would print to stderr. Whether the reply was
// malformed is read from the parser's state instead.
void ignoreError(void*, xmlErrorPtr) {}

// No entity of the reply's own is ever known, so none is expanded or loaded:
// a reference to one leaves the reply malformed.
xmlEntityPtr noEntity(void*, const xmlChar*) { return nullptr; }

} // namespace

SearchSuggestionClient::SearchSuggestionClient() : SearchSuggestionClient(Options{}) {}

// The user agent is set on a copy, replacing whatever the caller gave for the client while the
// stored options stay as given. fetchData still reads the timeout and rewriteURL from those stored
// options.
SearchSuggestionClient::SearchSuggestionClient(Options givenOptions) : options(std::move(givenOptions)) {
  auto httpOptions = options.http;
  httpOptions.userAgent = userAgent;
  client = std::make_unique<runtime::HttpClient>(httpOptions);
}

// The token ends before the members are destroyed, so a reply arriving from then on finds the
// object dead and completes with an empty list.
SearchSuggestionClient::~SearchSuggestionClient() { lifetime.end(); }

// "cb" names the function the reply script calls. parseBaiduJSONP does not rely on that name and
// only looks for the array.
std::optional<SearchSuggestionClient::Endpoint> SearchSuggestionClient::baiduEndpoint(std::string_view query) {
  return makeEndpoint("suggestion.baidu.com", "/su", {item("wd", query), item("cb", "window.baidu.sug")},
                      ResponseFormat::baiduJSONP);
}

std::optional<SearchSuggestionClient::Endpoint> SearchSuggestionClient::googleEndpoint(std::string_view query,
                                                                                       std::string_view languageCode) {
  return makeEndpoint("suggestqueries.google.com", "/complete/search",
                      {item("output", "toolbar"), item("hl", languageCode), item("q", query)},
                      ResponseFormat::googleXML);
}

// IDs are compared exactly, and an engine not listed here gets nothing, which fetchSuggestions
// turns into an empty answer. Only Google's address uses the language code.
std::optional<SearchSuggestionClient::Endpoint>
SearchSuggestionClient::endpoint(std::string_view engineID, std::string_view query, std::string_view languageCode) {
  if (engineID == "baidu") return baiduEndpoint(query);
  if (engineID == "google") return googleEndpoint(query, languageCode);
  if (engineID == "bing")
    return makeEndpoint("api.bing.com", "/osjson.aspx", {item("query", query)}, ResponseFormat::openSearchJSON);
  if (engineID == "duckduckgo")
    return makeEndpoint("duckduckgo.com", "/ac/", {item("q", query), item("type", "list")},
                        ResponseFormat::openSearchJSON);
  if (engineID == "ecosia")
    return makeEndpoint("ac.ecosia.org", "/", {item("q", query), item("type", "list")}, ResponseFormat::openSearchJSON);
  if (engineID == "startpage" || engineID == "startpage-de")
    return makeEndpoint("www.startpage.com", "/suggestions", {item("q", query), item("format", "opensearch")},
                        ResponseFormat::openSearchJSON);
  if (engineID == "yandex")
    return makeEndpoint("suggest.yandex.com", "/suggest-ya.cgi", {item("v", "4"), item("part", query)},
                        ResponseFormat::openSearchJSON);
  return std::nullopt;
}

// UTF-8 must be tried first: many UTF-8 sequences are also valid GB 18030 and would turn into
// wrong characters without any error. The GB 18030 bytes D6 D0 fail the UTF-8 check and convert to
// E4 B8 AD, "中".
std::optional<std::string> SearchSuggestionClient::decodeText(std::string_view bytes) {
  if (g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) return std::string(bytes);
  gsize written = 0;
  const runtime::GLibText converted(
      g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", "GB18030", nullptr, &written, nullptr));
  if (!converted) return std::nullopt;
  return std::string(converted.get(), written);
}

// The script's object has unquoted keys and is not JSON, so only the array after "s:" is cut out
// and parsed. In f({s:["ab","ac"]}); the marker is at 3, the slice starts at 5 and the last "]" is
// at 15, which gives the 11 characters ["ab","ac"].
std::vector<std::string> SearchSuggestionClient::parseBaiduJSONP(std::string_view bytes) {
  const auto text = decodeText(bytes);
  if (!text) return {};
  const auto start = text->find("s:[");
  if (start == std::string::npos) return {};
  const auto sliceStart = start + 2;
  // Searching from the back keeps a "]" inside a suggestion from ending the slice early.
  const auto end = text->rfind(']');
  if (end == std::string::npos || end < sliceStart) return {};
  // The last argument turns exceptions off: bad JSON gives a discarded value, which is not an
  // array and so leaves through the next line.
  const auto json = nlohmann::json::parse(text->substr(sliceStart, end - sliceStart + 1), nullptr, false);
  if (!json.is_array()) return {};
  std::vector<std::string> result;
  for (const auto& element : json) {
    // One entry that is not a string voids the whole list, whereas parseOpenSearchJSON skips just
    // that entry.
    if (!element.is_string()) return {};
    result.push_back(cleanedSuggestion(element.get_ref<const std::string&>()));
  }
  return result;
}

std::vector<std::string> SearchSuggestionClient::parseGoogleXML(std::string_view bytes) {
  const auto text = decodeText(bytes);
  // xmlParseChunk takes its length as an int, so a larger text could not be passed on correctly.
  if (!text || text->size() > static_cast<std::size_t>(INT32_MAX)) return {};
  // Only our own callbacks: libxml2's default ones expect its parser context
  // as their user data, and no entity is ever loaded or expanded.
  xmlSAXHandler handler{};
  // libxml2 uses startElementNs and the structured error handler only when this marker is set.
  handler.initialized = XML_SAX2_MAGIC;
  handler.startElementNs = &GoogleSuggestionXMLDelegate::startElement;
  handler.serror = &ignoreError;
  handler.getEntity = &noEntity;
  handler.getParameterEntity = &noEntity;
  GoogleSuggestionXMLDelegate delegate;
  xmlParserCtxtPtr context = xmlCreatePushParserCtxt(&handler, &delegate, nullptr, 0, nullptr);
  if (!context) return {};
  // Predefined and character references are expanded in attribute values
  // (without NOENT libxml2 hands "&" back as "&#38;"); declared entities are
  // never found (noEntity), no external DTD is read, nothing comes from the network.
  xmlCtxtUseOptions(context, XML_PARSE_NOENT | XML_PARSE_NONET);
  // The final 1 marks the end of the input, so an element still open at this point counts as an
  // error.
  const int status = xmlParseChunk(context, text->data(), static_cast<int>(text->size()), 1);
  const bool wellFormed = status == 0 && context->wellFormed;
  // With NOENT, an entity declaration makes the parser keep a document of its
  // own, which freeing the context leaves behind.
  if (context->myDoc) xmlFreeDoc(context->myDoc);
  context->myDoc = nullptr;
  xmlFreeParserCtxt(context);
  // Elements seen before an error have already been collected; returning here keeps such a partial
  // list from getting out.
  if (!wellFormed) return {};
  return delegate.suggestions;
}

std::vector<std::string> SearchSuggestionClient::parseOpenSearchJSON(std::string_view bytes) {
  // The reply looks like ["ca",["cat","car"]]: the suggestions are the second element and later
  // ones are ignored. The size is tested before json[1] because reading past the end of a const
  // array is undefined.
  const auto json = nlohmann::json::parse(bytes, nullptr, false);
  if (!json.is_array() || json.size() < 2 || !json[1].is_array()) return {};
  std::vector<std::string> result;
  for (const auto& element : json[1])
    if (element.is_string()) result.push_back(cleanedSuggestion(element.get_ref<const std::string&>()));
  return result;
}

std::vector<std::string> SearchSuggestionClient::parse(ResponseFormat format, std::string_view bytes) {
  switch (format) {
  case ResponseFormat::baiduJSONP: return parseBaiduJSONP(bytes);
  case ResponseFormat::googleXML: return parseGoogleXML(bytes);
  case ResponseFormat::openSearchJSON: return parseOpenSearchJSON(bytes);
  }
  return {};
}

// Decomposition splits "é" into "e" and a combining accent, the accent is dropped and the rest is
// case folded, so "Café" and "cafe" share the key "cafe". Text that cannot be normalised is only
// case folded.
std::string SearchSuggestionClient::foldingKey(std::string_view text) {
  const runtime::GLibText decomposed(g_utf8_normalize(text.data(), static_cast<gssize>(text.size()), G_NORMALIZE_NFD));
  if (!decomposed) return caseFolded(text);
  std::string stripped;
  for (const gchar* p = decomposed.get(); *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    const auto type = g_unichar_type(c);
    if (type == G_UNICODE_NON_SPACING_MARK || type == G_UNICODE_ENCLOSING_MARK) continue;
    char buffer[6];
    // g_unichar_to_utf8 writes at most six bytes and no terminator, so its return value is the
    // length to append.
    stripped.append(buffer, static_cast<std::size_t>(g_unichar_to_utf8(c, buffer)));
  }
  return caseFolded(stripped);
}

// The query is matched by case alone, repeats by foldingKey. For the query "cafe", the suggestions
// "Cafe", "Café " and "café" leave only "Café": the first equals the query, the third repeats the
// second's key.
std::vector<std::string> SearchSuggestionClient::filtered(const std::vector<std::string>& suggestions,
                                                          std::string_view trimmedQuery) {
  const auto foldedQuery = caseFolded(trimmedQuery);
  std::vector<std::string> kept;
  std::unordered_set<std::string> keys;
  for (const auto& suggestion : suggestions) {
    const auto trimmed = std::string(ostrel::text::trimmingWhiteSpace(suggestion));
    if (trimmed.empty() || caseFolded(trimmed) == foldedQuery) continue;
    // One call both tests and records the key, so the first spelling wins.
    if (!keys.insert(foldingKey(trimmed)).second) continue;
    kept.push_back(trimmed);
  }
  return kept;
}

void SearchSuggestionClient::fetchData(const foundation::URL& url, runtime::Cancellable cancellable,
                                       std::function<void(std::optional<std::string>)> completion) {
  runtime::HttpRequest request;
  request.url = options.rewriteURL ? options.rewriteURL(url) : url.string();
  request.timeout = options.timeout;
  request.maxBodyBytes = maximumBodyBytes;
  request.headers = {{"Cache-Control", "no-cache"}, {"Pragma", "no-cache"}};
  // Only the redirect's target is checked, not the first address. A target that does not parse or
  // has no scheme is refused.
  request.allowRedirect = [](const std::string&, const std::string& to) {
    const auto next = foundation::URL::parse(to);
    return next && next->scheme() && foundation::asciiLowercased(*next->scheme()) == "https";
  };
  request.cancellable = cancellable;
  client->send(std::move(request), [cancellable, completion = std::move(completion)](runtime::HttpResult result) {
    // Cancellation still calls the completion, with nothing, so a waiting caller is always
    // released once the exchange reports back.
    if (cancellable.isCancelled() || !result || !result->isSuccess()) {
      completion(std::nullopt);
      return;
    }
    completion(std::move(result->body));
  });
}

runtime::Cancellable SearchSuggestionClient::fetchSuggestions(std::string_view query, std::string_view engineID,
                                                              std::string_view languageCode, Completion completion) {
  runtime::Cancellable cancellable;
  const std::string trimmed(ostrel::text::trimmingWhiteSpace(query));
  // A blank query never reaches endpoint, so no request is made for it.
  const auto target = trimmed.empty() ? std::nullopt : endpoint(engineID, trimmed, languageCode);
  if (!target) {
    // Still asynchronous, so callers see one behaviour.
    runtime::postToMainLoop([completion = std::move(completion)] { completion({}); });
    return cancellable;
  }
  const auto format = target->format;
  // The callback captures no pointer to the client, only the weak token and its own copies, and it
  // calls static functions alone. A reply may therefore outlive the client.
  fetchData(target->url, cancellable,
            [alive = lifetime.weak(), format, trimmed, cancellable,
             completion = std::move(completion)](std::optional<std::string> body) {
              if (!alive.isAlive() || cancellable.isCancelled() || !body) {
                completion({});
                return;
              }
              completion(filtered(parse(format, *body), trimmed));
            });
  return cancellable;
}
