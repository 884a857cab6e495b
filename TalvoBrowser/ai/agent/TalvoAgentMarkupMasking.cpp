// Markup as the model is handed it: each text and attribute value masked where
// it stands, a label in one element naming the secret in the next, a key's
// block across elements; tags, names, quotes and entities stay as written.
#include "ai/agent/TalvoAgentMasking.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "ai/agent/TalvoAgentMaskingRules.h"
#include "foundation/AsciiText.h"
#include "foundation/Utf8.h"

namespace talvoagent {

namespace {

using namespace maskingrules;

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
    return maskedText(piece);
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
      out += maskedText(html.substr(at + 4, end - at - 4));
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
    const std::string closing = "</" + name;
    auto end = html.find("</", at);
    while (end != std::string::npos && !foundation::hasPrefixIgnoringAsciiCase(html.substr(end), closing))
      end = html.find("</", end + 2);
    if (end == std::string::npos) end = html.size();
    const auto content = html.substr(at, end - at);
    if (name == "textarea")
      out += isBlank(content) ? std::string(content) : std::string(valueMask);
    else if (name == "title")
      text(content);
    else
      out += maskedText(content);
    at = end;
  }

  std::string maskedAttribute(const std::string& element, const std::string& attribute, std::string_view value,
                              char quote) {
    if (attribute == "value" && !value.empty() &&
        (element == "input" || element == "option" || element == "button" || element == "select"))
      return valueMask;
    const auto decoded = decodedEntities(value);
    const auto masked = isAddressAttribute(attribute) ? maskedAddress(decoded) : maskedText(decoded);
    return masked == decoded ? std::string(value) : encodedEntities(masked, quote);
  }

  std::string_view html;
  std::size_t at = 0;
  std::string out;
  const LabelledSecret* pending = nullptr;
  bool insideKey = false;
};

} // namespace

std::string maskedHTML(std::string_view html) {
  if (!foundation::isUtf8(html)) return maskedHTML(readable(html));
  return MarkupMasker(html).run();
}

} // namespace talvoagent
