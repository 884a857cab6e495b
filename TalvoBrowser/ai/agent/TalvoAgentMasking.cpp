#include "ai/agent/TalvoAgentMasking.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>

#include "ai/agent/TalvoAgentRegex.h"
#include "foundation/AsciiText.h"
#include "foundation/PercentEncoding.h"
#include "foundation/Utf8.h"
#include "language/AppLanguage.h"
#include "runtime/GLibOwnership.h"

namespace talvoagent {

namespace {

constexpr const char* valueMask = "[REDACTED_VALUE]";
constexpr const char* keyMask = "[REDACTED_KEY]";

// Space within a line, the no-break ones included.
constexpr std::string_view lineSpace = R"([ \t\x{00A0}\x{202F}])";
// What may stand between a label and its value: a colon (full width too), an
// equals sign or "is", after the label's own closing quote.
const std::string strictSeparator =
    std::string(R"((["'”»]?)") + std::string(lineSpace) + R"(*(?:[:=：﹕]|\bis\b))" + std::string(lineSpace) + "*)";
// The same, or only space ("CVV 123", "exp 12/27").
const std::string looseSeparator =
    std::string(R"((["'”»]?)") + std::string(lineSpace) + R"(*[:=：﹕#.]?)" + std::string(lineSpace) + "*)";
// A value opened by a quote ends at its closing quote, which stays.
constexpr std::string_view openingQuote = R"((["'“«„‘]))";
constexpr std::string_view quotedValue = R"([^"'“”«»„‘’\n<>]+)";

std::string regexEscaped(std::string_view text) {
  const runtime::GLibText escaped(g_regex_escape_string(text.data(), static_cast<gint>(text.size())));
  return escaped ? escaped.str() : std::string();
}

std::string lowercased(std::string_view text) {
  const runtime::GLibText lowered(g_utf8_strdown(text.data(), static_cast<gssize>(text.size())));
  return lowered ? lowered.str() : std::string(text);
}

// The words that label a password: the program's own word for it in each of
// its languages, and the usual others.
std::string passwordLabels() {
  std::set<std::string> words = {"passwd",     "pwd",           "passphrase", "pass phrase", "passcode", "kennwort",
                                 "şifre",      "clave",         "口令",       "暗証番号",    "api key",  "access token",
                                 "auth token", "client secret", "secret key", "private key", "secret"};
  for (const auto& language : AppLanguage::choices())
    words.insert(lowercased(AppLanguage::localizedIn(language.tag, "authentication.password")));
  std::vector<std::string> sorted(words.begin(), words.end());
  // The longest first, so "mot de passe" wins over a shorter word it holds.
  std::ranges::stable_sort(sorted, [](const auto& a, const auto& b) { return a.size() > b.size(); });
  std::string alternatives;
  for (const auto& word : sorted) {
    if (word.empty()) continue;
    // "api key" is also "API_KEY", "api-key" and "apikey".
    std::string pattern;
    for (std::size_t start = 0; start <= word.size();) {
      const auto space = std::min(word.find(' ', start), word.size());
      if (start > 0) pattern += R"([ \t\x{00A0}_-]?)";
      pattern += regexEscaped(std::string_view(word).substr(start, space - start));
      start = space + 1;
    }
    alternatives += (alternatives.empty() ? "" : "|") + pattern;
  }
  return alternatives;
}

// A secret a label names: found after its label in the same text, or at the
// start of the next text of a page when the label ended the one before.
struct LabelledSecret {
  Regex inside;    // label, separator, value
  Regex endsLabel; // a text that ends with the label
  Regex leading;   // the value at the start of a text
  const char* inlineReplacement;
  const char* leadingReplacement;
};

LabelledSecret labelled(const std::string& labels, const std::string& separator, const std::string& value,
                        const char* mask) {
  const std::string guarded = R"((?!\[REDACTED_))";
  const std::string anyValue =
      guarded + "(?:" + std::string(openingQuote) + std::string(quotedValue) + "|" + value + ")";
  const std::string inlinePattern = "(" + labels + ")" + separator + anyValue;
  // Alone in its text ("<th>Password</th>"), or closing it with a separator ("<b>PIN:</b>").
  const std::string endPattern = R"((?:^\s*(?:)" + labels + R"()\s*[:=：﹕]?|(?:)" + labels + R"()["'”»]?)" +
                                 std::string(lineSpace) + R"(*[:=：﹕]))" + R"([\s\x{00A0}\x{202F}]*$)";
  const std::string leadingPattern = R"(^([\s\x{00A0}\x{202F}]*))" + anyValue;
  return {Regex(inlinePattern, true), Regex(endPattern, true), Regex(leadingPattern, true),
          g_intern_string((std::string("\\1\\2\\3") + mask).c_str()),
          g_intern_string((std::string("\\1\\2") + mask).c_str())};
}

const std::vector<LabelledSecret>& labelledSecrets() {
  static const std::vector<LabelledSecret> rules = [] {
    std::vector<LabelledSecret> list;
    list.push_back(labelled(passwordLabels(), strictSeparator, R"([^\s"'“”«»<>,;]+)", "[REDACTED_SECRET]"));
    // Secret answers and recovery phrases run to the end of their sentence.
    list.push_back(
        labelled(R"((?:secret|security)[ _-]?answer|answer to (?:the |your )?(?:secret |security )?question|)"
                 R"(memorable (?:word|answer|information)|mother'?s maiden name|)"
                 R"((?:secret |wallet |seed |backup |recovery )(?:recovery )?(?:phrase|words)|mnemonic(?: phrase)?)",
                 strictSeparator, R"([^\n"'“”«»<>.;]+)", "[REDACTED_SECRET]"));
    list.push_back(labelled(
        R"(\b(?:cvv2?|cvc2?|cvn|csc|cid|card verification (?:code|value|number)|card security code|security code))",
        looseSeparator, R"(\d{3,4}(?!\d))", "[REDACTED_CARD]"));
    list.push_back(labelled(R"(\b(?:exp(?:iry|iration|ires)?(?: date)?|valid (?:thru|through|until|till)|good thru))",
                            looseSeparator, R"((?:0?[1-9]|1[0-2]) ?[/-] ?(?:\d{4}|\d{2})(?!\d))", "[REDACTED_CARD]"));
    list.push_back(
        labelled(R"(\b(?:one[- ]time (?:code|password)|verification code|security code|recovery code|sign[- ]?in code|)"
                 R"(login code|otp|passcode|pin|code))",
                 R"((\s*(?:is|:|=)?\s*))", R"((?=[A-Za-z-]*\d)[A-Za-z0-9-]{4,12}\b)", "[REDACTED_CODE]"));
    return list;
  }();
  return rules;
}

struct ShapeRule {
  Regex expression;
  const char* replacement;
};

// Tokens by their shape, wherever they stand (an address's path included).
const std::vector<ShapeRule>& tokenShapes() {
  static const std::vector<ShapeRule> rules = [] {
    std::vector<ShapeRule> list;
    list.push_back({Regex(R"(\bBearer\s+[A-Za-z0-9._~+\-/]+=*)", true), "[REDACTED_TOKEN]"});
    list.push_back(
        {Regex(R"(\beyJ[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,}\b)", true), "[REDACTED_TOKEN]"});
    // API keys of the usual shapes (sk-live-..., ghp_..., AKIA...), and any long run of letters and digits.
    list.push_back({Regex(R"(\b(?:sk|pk|rk)[-_](?:live|test|proj)?[-_]?[A-Za-z0-9]{8,}\b)", true), "[REDACTED_TOKEN]"});
    list.push_back(
        {Regex(R"(\b(?:gh[pousr]_|glpat-|xox[abpr]-|AKIA|AIza)[A-Za-z0-9_-]{10,}\b)", true), "[REDACTED_TOKEN]"});
    list.push_back(
        {Regex(R"(\b(?=[A-Za-z0-9_-]*\d)(?=[A-Za-z0-9_-]*[A-Za-z])[A-Za-z0-9_-]{24,}\b)", true), "[REDACTED_TOKEN]"});
    list.push_back({Regex(R"(\b[A-Z0-9._%+-]+@[A-Z0-9.-]+\.[A-Z]{2,}\b)", true), "[REDACTED_EMAIL]"});
    return list;
  }();
  return rules;
}

// What a page's text says of a person: cards (with the expiry and code that
// follow the number), IBANs, lines of a key, what forms hold, telephone numbers.
const std::vector<ShapeRule>& personalShapes() {
  static const std::vector<ShapeRule> rules = [] {
    std::vector<ShapeRule> list;
    // Upper-case letters only: an IBAN is written so, and the rule then leaves words alone.
    list.push_back({Regex(R"(\b[A-Z]{2}\d{2}(?: ?[A-Z0-9]{4}){2,7}(?: ?[A-Z0-9]{1,3})?\b)", false), "[REDACTED_IBAN]"});
    const std::string between = R"([ \t,;/|]+)";
    list.push_back({Regex(R"((?<!\d)(?:\d[ -]?){12,18}\d(?!\d))"
                          "(?:" +
                              between +
                              R"((?:(?:exp\w*|valid\w*)[ :.]*)?(?:0?[1-9]|1[0-2]) ?/ ?(?:\d{4}|\d{2})(?!\d))?)"
                              "(?:" +
                              between + R"((?:(?:cvv2?|cvc2?|csc)[ :]*)?\d{3,4}(?!\d))?)",
                          true),
                    "[REDACTED_CARD]"});
    // A line of a key's base64 body, cut from its block.
    list.push_back({Regex(R"((?<![A-Za-z0-9+/])(?=[A-Za-z0-9+/]*\d)(?=[A-Za-z0-9+/]*[A-Z])(?=[A-Za-z0-9+/]*[a-z]))"
                          R"([A-Za-z0-9+/]{40,}={0,2})",
                          false),
                    "[REDACTED_TOKEN]"});
    list.push_back(
        {Regex(R"((<(?:input|option|button|select)\b[^>]*?\svalue\s*=\s*)(?:"[^"]*"|'[^']*'|[^\s>]+))", true),
         "\\1\"[REDACTED_VALUE]\""});
    list.push_back({Regex(R"((<textarea\b[^>]*>)[^<]+)", true), "\\1[REDACTED_VALUE]"});
    list.push_back({Regex(R"((?<!\d)(?:\+?\d[\d ()-]{7,}\d)(?!\d))", true), "[REDACTED_PHONE]"});
    return list;
  }();
  return rules;
}

const Regex& pemBlock() {
  static const Regex expression(R"(-----BEGIN[A-Z0-9 ]*-----[\s\S]*?(?:-----END[A-Z0-9 ]*-----|\z))", true);
  return expression;
}

const Regex& addressInText() {
  static const Regex expression(R"(\bhttps?://[^\s"'<>`\x{00A0}]+)", true);
  return expression;
}

std::string applied(std::string text, const std::vector<ShapeRule>& rules) {
  for (const auto& rule : rules) text = rule.expression.replaceAll(text, rule.replacement);
  return text;
}

std::string maskedTokens(std::string_view text) { return applied(std::string(text), tokenShapes()); }

// ---- addresses -------------------------------------------------------------

// A query or fragment name that says its value is secret or personal.
bool namesSecret(std::string_view name) {
  static const Regex anywhere(
      R"(token|secret|pass|pwd|session|sign|cred|auth|otp|nonce|ticket|jwt|apikey|api_key|mail|phone|iban|cvv|cvc|ssn)",
      true);
  static const Regex wholeWord(
      R"((?:^|[_.\-\[])(?:key|pin|sid|sig|code|state|tel|card|hash|acct|account|reset|verify|verification|magic|login)(?:$|[_.\-\]]))",
      true);
  return anywhere.search(name) || wholeWord.search(name);
}

std::string decodedItem(std::string_view text) {
  std::string spaced(text);
  std::ranges::replace(spaced, '+', ' ');
  return foundation::percentDecode(spaced).value_or(std::string(text));
}

std::string maskedTextOf(std::string_view text);

// "a=1&b=2": each value masked when its name or its own shape is secret; with
// everyValue, every value.
std::string maskedItems(std::string_view items, bool everyValue) {
  std::string out;
  std::size_t start = 0;
  while (start <= items.size()) {
    const auto end = std::min(items.find('&', start), items.size());
    const auto item = items.substr(start, end - start);
    const auto equals = item.find('=');
    const auto name = equals == std::string_view::npos ? std::string_view() : item.substr(0, equals);
    const auto value = equals == std::string_view::npos ? item : item.substr(equals + 1);
    const auto decoded = decodedItem(value);
    const bool secret = !value.empty() && ((everyValue && equals != std::string_view::npos) ||
                                           namesSecret(decodedItem(name)) || maskedTextOf(decoded) != decoded);
    if (equals != std::string_view::npos) out.append(name).append("=");
    out += secret ? std::string(valueMask) : std::string(value);
    if (end >= items.size()) break;
    out += '&';
    start = end + 1;
  }
  return out;
}

// "scheme://user:password@host/path": the password, and tokens in the path.
std::string maskedHead(std::string_view head) {
  const auto scheme = head.find("://");
  std::string out;
  if (scheme != std::string_view::npos) {
    const auto authorityStart = scheme + 3;
    const auto authorityEnd = std::min(head.find('/', authorityStart), head.size());
    const auto authority = head.substr(authorityStart, authorityEnd - authorityStart);
    const auto at = authority.rfind('@');
    out.append(head.substr(0, authorityStart));
    if (at != std::string_view::npos) {
      const auto user = authority.substr(0, at);
      const auto colon = user.find(':');
      out.append(colon == std::string_view::npos ? user : user.substr(0, colon + 1));
      if (colon != std::string_view::npos && colon + 1 < user.size()) out += "[REDACTED_SECRET]";
      out.append(authority.substr(at));
    } else {
      out.append(authority);
    }
    head = head.substr(authorityEnd);
  }
  return out + maskedTokens(head);
}

// ---- text --------------------------------------------------------------------

// Text the rules can read: bytes that are no UTF-8 become U+FFFD; what still
// is not (a NUL) is withheld whole rather than passed on unread.
std::string readable(std::string_view input) {
  if (foundation::isUtf8(input)) return std::string(input);
  const runtime::GLibText valid(g_utf8_make_valid(input.data(), static_cast<gssize>(input.size())));
  return valid && foundation::isUtf8(valid.view()) ? valid.str() : std::string();
}

std::string maskedTextOf(std::string_view input) {
  if (!foundation::isUtf8(input)) return maskedTextOf(readable(input));
  std::string text = pemBlock().replaceAll(input, keyMask);
  text = addressInText().replaceEach(text, [](std::string_view address) { return maskedAddress(address); });
  text = tokenShapes()[0].expression.replaceAll(text, tokenShapes()[0].replacement);
  for (const auto& rule : labelledSecrets()) text = rule.inside.replaceAll(text, rule.inlineReplacement);
  text = applied(std::move(text), tokenShapes());
  return applied(std::move(text), personalShapes());
}

// ---- markup ------------------------------------------------------------------

std::string decodedEntities(std::string_view text) {
  if (text.find('&') == std::string_view::npos) return std::string(text);
  static constexpr std::pair<std::string_view, std::string_view> named[] = {
      {"amp;", "&"}, {"lt;", "<"}, {"gt;", ">"}, {"quot;", "\""}, {"apos;", "'"}, {"nbsp;", "\u00A0"}};
  std::string out;
  for (std::size_t index = 0; index < text.size();) {
    if (text[index] != '&') {
      out += text[index++];
      continue;
    }
    const auto rest = text.substr(index + 1);
    const auto known = std::ranges::find_if(named, [&](const auto& entity) { return rest.starts_with(entity.first); });
    if (known != std::end(named)) {
      out += known->second;
      index += 1 + known->first.size();
      continue;
    }
    const auto semicolon = rest.find(';');
    if (rest.starts_with('#') && semicolon != std::string_view::npos && semicolon > 1 && semicolon < 10) {
      const bool hex = rest[1] == 'x' || rest[1] == 'X';
      const auto digits = std::string(rest.substr(hex ? 2 : 1, semicolon - (hex ? 2 : 1)));
      char* end = nullptr;
      const auto value = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
      if (!digits.empty() && end && *end == '\0' && value > 0 && value <= 0x10FFFF &&
          (value < 0xD800 || value > 0xDFFF)) {
        foundation::appendUtf8(out, static_cast<char32_t>(value));
        index += 2 + semicolon;
        continue;
      }
    }
    out += text[index++];
  }
  return out;
}

// Text back into markup: as text, or inside an attribute value in `quote`.
std::string encodedEntities(std::string_view text, std::optional<char> quote) {
  std::string out;
  for (std::size_t index = 0; index < text.size(); ++index) {
    const char c = text[index];
    if (c == '&')
      out += "&amp;";
    else if (!quote && c == '<')
      out += "&lt;";
    else if (!quote && c == '>')
      out += "&gt;";
    else if (quote && c == '"')
      out += "&quot;";
    else if (quote && *quote == '\'' && c == '\'')
      out += "&#39;";
    else if (text.substr(index).starts_with("\u00A0")) {
      out += "&nbsp;";
      ++index;
    } else
      out += c;
  }
  return out;
}

bool isBlank(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

bool isAddressAttribute(std::string_view name) {
  static constexpr std::string_view names[] = {"href",       "src",        "action",  "formaction", "cite",
                                               "poster",     "background", "data",    "ping",       "longdesc",
                                               "xlink:href", "manifest",   "codebase"};
  return std::ranges::find(names, name) != std::end(names);
}

// Walks markup once, masking each text and attribute value where it stands.
class MarkupMasker {
public:
  explicit MarkupMasker(std::string_view html) : html(html) {}

  std::string run() {
    while (at < html.size()) {
      const auto open = html.find('<', at);
      if (open == std::string_view::npos) {
        text(html.substr(at));
        break;
      }
      if (open + 1 < html.size() && startsTag(html[open + 1])) {
        text(html.substr(at, open - at));
        at = open;
        tag();
      } else {
        // A "<" that opens nothing is text.
        const auto next = html.find('<', open + 1);
        const auto end = next == std::string_view::npos ? html.size() : next;
        text(html.substr(at, end - at));
        at = end;
      }
    }
    return out;
  }

private:
  static bool startsTag(char c) { return g_ascii_isalpha(c) || c == '/' || c == '!' || c == '?'; }

  std::string maskedRun(std::string_view decoded) {
    std::string piece(decoded);
    if (isBlank(piece)) return piece;
    // A key's block that began in an earlier text goes on until its end line.
    if (insideKey) {
      static const Regex end(R"(^[\s\S]*?-----END[A-Z0-9 ]*-----)", true);
      const auto ended = end.replaceAll(piece, keyMask);
      if (ended == piece) return keyMask;
      insideKey = false;
      piece = ended;
    }
    if (pending) {
      piece = pending->leading.replaceAll(piece, pending->leadingReplacement);
      pending = nullptr;
    }
    static const Regex opensKey(R"(-----BEGIN[A-Z0-9 ]*-----(?![\s\S]*-----END[A-Z0-9 ]*-----))", true);
    if (opensKey.search(piece)) insideKey = true;
    for (const auto& rule : labelledSecrets())
      if (rule.endsLabel.search(piece)) pending = &rule;
    return maskedTextOf(piece);
  }

  void text(std::string_view run) {
    if (run.empty()) return;
    const auto decoded = decodedEntities(run);
    const auto masked = maskedRun(decoded);
    out += masked == decoded ? std::string(run) : encodedEntities(masked, std::nullopt);
  }

  void tag() {
    if (html.substr(at).starts_with("<!--")) {
      const auto close = html.find("-->", at + 4);
      const auto end = close == std::string_view::npos ? html.size() : close;
      out += "<!--";
      out += maskedTextOf(html.substr(at + 4, end - at - 4));
      if (close != std::string_view::npos) out += "-->";
      at = close == std::string_view::npos ? html.size() : close + 3;
      return;
    }
    const auto nameStart = at + 1;
    auto index = nameStart;
    while (index < html.size() && !g_ascii_isspace(html[index]) && html[index] != '>' &&
           !(html[index] == '/' && index > nameStart))
      ++index;
    const auto name = foundation::asciiLowercased(html.substr(nameStart, index - nameStart));
    out.append(html.substr(at, index - at));
    const bool element = g_ascii_isalpha(html[nameStart]);
    while (index < html.size() && html[index] != '>') {
      const char c = html[index];
      if (g_ascii_isspace(c) || c == '/' || !element) {
        out += c;
        ++index;
        continue;
      }
      const auto attributeStart = index;
      while (index < html.size() && !g_ascii_isspace(html[index]) && html[index] != '=' && html[index] != '>' &&
             html[index] != '/')
        ++index;
      if (index == attributeStart) {
        out += html[index++];
        continue;
      }
      const auto attribute = foundation::asciiLowercased(html.substr(attributeStart, index - attributeStart));
      out.append(html.substr(attributeStart, index - attributeStart));
      const auto nameEnd = index;
      auto equals = index;
      while (equals < html.size() && g_ascii_isspace(html[equals])) ++equals;
      if (equals >= html.size() || html[equals] != '=') continue;
      index = equals + 1;
      while (index < html.size() && g_ascii_isspace(html[index])) ++index;
      out.append(html.substr(nameEnd, index - nameEnd));
      if (index >= html.size()) break;
      const char quote = html[index];
      if (quote == '"' || quote == '\'') {
        const auto close = html.find(quote, index + 1);
        const auto end = close == std::string_view::npos ? html.size() : close;
        out += quote;
        out += maskedAttribute(name, attribute, html.substr(index + 1, end - index - 1), quote);
        if (close != std::string_view::npos) out += quote;
        index = close == std::string_view::npos ? html.size() : close + 1;
      } else {
        auto end = index;
        while (end < html.size() && !g_ascii_isspace(html[end]) && html[end] != '>') ++end;
        const auto value = html.substr(index, end - index);
        const auto masked = maskedAttribute(name, attribute, value, '"');
        out += masked == value ? std::string(value) : "\"" + masked + "\"";
        index = end;
      }
    }
    if (index < html.size()) out += html[index++];
    at = index;
    if (element && !html.substr(0, at).ends_with("/>")) rawText(name);
  }

  // What script, style, title and text area elements hold, up to their end tag.
  void rawText(const std::string& name) {
    const bool raw = name == "script" || name == "style" || name == "textarea" || name == "title";
    if (!raw) return;
    const auto lowered = foundation::asciiLowercased(html.substr(at));
    const auto close = lowered.find("</" + name);
    const auto end = close == std::string::npos ? html.size() : at + close;
    const auto content = html.substr(at, end - at);
    if (name == "textarea")
      out += isBlank(content) ? std::string(content) : std::string(valueMask);
    else if (name == "title")
      text(content);
    else
      out += maskedTextOf(content);
    at = end;
  }

  std::string maskedAttribute(const std::string& element, const std::string& attribute, std::string_view value,
                              char quote) {
    if (attribute == "value" && !value.empty() &&
        (element == "input" || element == "option" || element == "button" || element == "select"))
      return valueMask;
    const auto decoded = decodedEntities(value);
    const auto masked = isAddressAttribute(attribute) ? maskedAddress(decoded) : maskedTextOf(decoded);
    return masked == decoded ? std::string(value) : encodedEntities(masked, quote);
  }

  std::string_view html;
  std::size_t at = 0;
  std::string out;
  const LabelledSecret* pending = nullptr;
  bool insideKey = false;
};

} // namespace

std::string maskedText(std::string_view text) { return maskedTextOf(text); }

std::string maskedHTML(std::string_view html) {
  if (!foundation::isUtf8(html)) return maskedHTML(readable(html));
  return MarkupMasker(html).run();
}

std::string maskedAddress(std::string_view address) {
  const auto hash = address.find('#');
  const auto beforeFragment = address.substr(0, hash);
  const auto question = beforeFragment.find('?');
  std::string out = maskedHead(beforeFragment.substr(0, question));
  if (question != std::string_view::npos) out += "?" + maskedItems(beforeFragment.substr(question + 1), false);
  if (hash != std::string_view::npos) {
    const auto fragment = address.substr(hash + 1);
    // A fragment never reaches a server, but a page hands tokens over in it.
    const bool items = fragment.find('=') != std::string_view::npos;
    const auto decoded = decodedItem(fragment);
    out += "#" + (items                              ? maskedItems(fragment, true)
                  : maskedTextOf(decoded) != decoded ? std::string(valueMask)
                                                     : std::string(fragment));
  }
  return out;
}

std::string masked(std::string_view content, PageForm form) {
  return form == PageForm::html ? maskedHTML(content) : maskedText(content);
}

std::vector<nembra::WebAIPageLink> maskedLinks(const std::vector<nembra::WebAIPageLink>& links) {
  std::vector<nembra::WebAIPageLink> out;
  out.reserve(links.size());
  for (const auto& link : links) out.push_back({maskedText(link.text), maskedAddress(link.href)});
  return out;
}

} // namespace talvoagent
