#include "ai/agent/TalvoAgentMasking.h"

#include <algorithm>
#include <span>

#include "ai/agent/TalvoAgentMaskingRules.h"
#include "foundation/PercentEncoding.h"
#include "foundation/Utf8.h"

namespace talvoagent {

namespace {

using namespace maskingrules;

std::string applied(std::string text, std::span<const ShapeRule> rules) {
  for (const auto& rule : rules) text = rule.expression.replaceAll(text, rule.replacement);
  return text;
}

std::string maskedTokens(std::string_view text) { return applied(std::string(text), tokenShapes()); }

std::string decodedItem(std::string_view text) {
  std::string spaced(text);
  std::ranges::replace(spaced, '+', ' ');
  return foundation::percentDecode(spaced).value_or(std::string(text));
}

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
                                           namesSecret(decodedItem(name)) || maskedText(decoded) != decoded);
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

} // namespace

std::string maskedText(std::string_view input) {
  if (!foundation::isUtf8(input)) return maskedText(readable(input));
  std::string text = pemBlock().replaceAll(input, keyMask);
  text = addressInText().replaceEach(text, [](std::string_view address) { return maskedAddress(address); });
  // The bearer shape runs before the labels, the other token shapes after them.
  const std::span<const ShapeRule> tokens = tokenShapes();
  text = applied(std::move(text), tokens.first(1));
  for (const auto& rule : labelledSecrets()) text = rule.inside.replaceAll(text, rule.inlineReplacement);
  text = applied(std::move(text), tokens.subspan(1));
  return applied(std::move(text), personalShapes());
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
    out += "#" + (items                            ? maskedItems(fragment, true)
                  : maskedText(decoded) != decoded ? std::string(valueMask)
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
