#include "ai/agent/TalvoAgentMaskingRules.h"

#include <glib.h>

#include <algorithm>
#include <set>

#include "foundation/Utf8.h"
#include "language/AppLanguage.h"
#include "runtime/GLibOwnership.h"

namespace talvoagent::maskingrules {

namespace {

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

} // namespace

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

const std::vector<ShapeRule>& personalShapes() {
  static const std::vector<ShapeRule> rules = [] {
    std::vector<ShapeRule> list;
    // Upper-case letters only: an IBAN is written so, and the rule then leaves words alone.
    list.push_back({Regex(R"(\b[A-Z]{2}\d{2}(?: ?[A-Z0-9]{4}){2,7}(?: ?[A-Z0-9]{1,3})?\b)", false), "[REDACTED_IBAN]"});
    const std::string between = R"([ \t,;/|]+)";
    list.push_back(
        {Regex(
             R"((?<!\d)(?:\d{13,19}|\d{4}(?:[ -]\d{4}){2,3}(?:[ -]\d{1,3}(?![\d/]))?|\d{4}[ -]\d{6}[ -]\d{4,5})(?!\d))"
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

bool namesSecret(std::string_view name) {
  static const Regex anywhere(
      R"(token|secret|pass|pwd|session|sign|cred|auth|otp|nonce|ticket|jwt|apikey|api_key|mail|phone|iban|cvv|cvc|ssn)",
      true);
  static const Regex wholeWord(
      R"((?:^|[_.\-\[])(?:key|pin|sid|sig|code|state|tel|card|hash|acct|account|reset|verify|verification|magic|login)(?:$|[_.\-\]]))",
      true);
  return anywhere.search(name) || wholeWord.search(name);
}

std::string readable(std::string_view input) {
  if (foundation::isUtf8(input)) return std::string(input);
  const runtime::GLibText valid(g_utf8_make_valid(input.data(), static_cast<gssize>(input.size())));
  return valid && foundation::isUtf8(valid.view()) ? valid.str() : std::string();
}

} // namespace talvoagent::maskingrules
