/*
 * Writes the upload page a browser on another device opens, as one string with its style and
 * script inside. html gathers the translated texts through copy, then appends the page from top to
 * bottom. Text goes through escapedHTML where it lands in markup and through jsonString where it
 * lands in the script, as the two places need different escapes. The import target changes the
 * title, the upload button, the formats offered and the list the script receives.
 */
#include "reader/transfer/ReaderWifiTransferPage.h"

#include <glib.h>

#include <fmt/format.h>

#include "language/AppLanguage.h"
#include "reader/transfer/ReaderWifiImportError.h"
#include "resources/TalvoResources.h"

namespace readerwifipage {

namespace {

// Room set aside to spare regrowth while the page is put together; a longer page still grows past
// it.
constexpr std::size_t reservedCapacity = 10'845;
constexpr std::string_view styleResource = "transfer/wifi-upload.css";
constexpr std::string_view scriptResource = "transfer/wifi-upload.js";

// Any path other than styleResource gives the script. A resource that is not there becomes empty
// text, so the page is still built. The references stay good for the life of the process.
const std::string& resourceText(std::string_view path) {
  // Compiled in: read once per process; the page is built on the server's thread.
  static const std::string style = resources::bytes(styleResource).value_or("");
  static const std::string script = resources::bytes(scriptResource).value_or("");
  return path == styleResource ? style : script;
}

} // namespace

// pasteHintHTML is the one text html inserts without escaping, so its translations are markup and
// have to be well-formed; the others are plain text.
ReaderWifiTransferPageCopy copy(std::string_view tag, ReaderWifiImportTarget target) {
  const bool books = target == ReaderWifiImportTarget::books;
  const auto text = [tag](std::string_view key) { return AppLanguage::localizedIn(tag, key); };
  return {
      .appName = text("wifiPage.appName"),
      .title = text(books ? "wifiPage.titleBooks" : "wifiPage.titleFiles"),
      .choose = text("wifiPage.choose"),
      .formats = text("wifiPage.formats"),
      .allFormats = text("wifiPage.allFormats"),
      .limit = readerWifiMessageIn(tag, "wifiPage.limit"),
      .upload = text(books ? "wifiPage.uploadBooks" : "wifiPage.uploadFiles"),
      .fileList = text("wifiPage.fileList"),
      .fileSize = text("wifiPage.fileSize"),
      .status = text("wifiPage.status"),
      .empty = text("wifiPage.empty"),
      .waiting = text("wifiPage.waiting"),
      .uploading = text("wifiPage.uploading"),
      .done = text("wifiPage.done"),
      .failed = text("wifiPage.failed"),
      .unsupported = text("wifiPage.unsupported"),
      .tooLarge = readerWifiMessageIn(tag, "wifiPage.tooLarge"),
      .pasteHintHTML = text("wifiPage.pasteHint"),
  };
}

// Covers both kinds of quote, so the result fits in an attribute as well as between tags. Going
// byte by byte does not harm UTF-8, as the bytes of longer characters are all 0x80 or above.
std::string escapedHTML(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
    case '&': escaped += "&amp;"; break;
    case '<': escaped += "&lt;"; break;
    case '>': escaped += "&gt;"; break;
    case '"': escaped += "&quot;"; break;
    case '\'': escaped += "&#39;"; break;
    default: escaped += c;
    }
  }
  return escaped;
}

// Returns the value with its surrounding quotes, ready to stand as a literal in the script.
std::string jsonString(std::string_view value) {
  // Text that is not UTF-8 cannot be encoded: an empty string stands for it.
  if (!g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr)) return "\"\"";
  std::string json = "\"";
  for (const char c : value) {
    // Unsigned for the test against 0x20 below: where char is signed, bytes of characters outside
    // ASCII are negative and would be taken for control characters.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
    case '"': json += "\\\""; break;
    case '\\': json += "\\\\"; break;
    case '\n': json += "\\n"; break;
    case '\r': json += "\\r"; break;
    case '\t': json += "\\t"; break;
    // Never "</script>" inside the script, never a comment opener.
    case '<': json += "\\u003c"; break;
    case '>': json += "\\u003e"; break;
    case '&': json += "\\u0026"; break;
    default:
      if (byte < 0x20)
        json += fmt::format("\\u{:04x}", byte);
      else
        json += c;
    }
  }
  return json + "\"";
}

// Example: txt and epub give ["txt","epub"]; no values give [].
std::string jsonArray(std::span<const std::string_view> values) {
  std::string json = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) json += ",";
    json += jsonString(values[i]);
  }
  return json + "]";
}

// Takes extensions without their dot and adds it: txt and epub give accept=".txt,.epub". Nothing
// is escaped here, so they must be free of quotes.
std::string acceptAttribute(std::span<const std::string_view> extensions) {
  std::string value;
  for (std::size_t i = 0; i < extensions.size(); ++i) {
    if (i > 0) value += ",";
    value += ".";
    value += extensions[i];
  }
  return "accept=\"" + value + "\"";
}

std::string html(std::string_view tag, const std::optional<ReaderWifiTransferPageNotice>& notice,
                 ReaderWifiImportTarget target) {
  const auto text = copy(tag, target);
  const bool books = target == ReaderWifiImportTarget::books;
  // The leading space separates the attribute from the one before it in both inputs. For files it
  // stays empty, so the picker does not filter.
  const std::string accept = books ? " " + acceptAttribute(readerWifiBookExtensions) : "";
  const std::string formatLine = books ? "TXT / EPUB / ZIP / RAR" : text.allFormats;
  // For files the script receives null in place of a list of extensions.
  const std::string supported = books ? jsonArray(readerWifiBookExtensions) : "null";
  const auto e = [](std::string_view value) { return escapedHTML(value); };

  std::string page;
  page.reserve(reservedCapacity);
  page += "<!doctype html><html lang=\"";
  page += escapedHTML(tag);
  // The fragment closes the quote opened for lang and leaves its own open for the next line to
  // close, so Arabic gives lang="ar" dir="rtl".
  page += AppLanguage::isRightToLeft(tag) ? "\" dir=\"rtl" : "";
  page += "\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">";
  page += "<title>" + e(text.appName) + " | " + e(text.title) + "</title><style>";
  page += resourceText(styleResource);
  page += "</style></head><body><main class=\"shell\">";
  page += "<header class=\"hero\"><div class=\"brand\">" + e(text.appName) +
          "</div><div class=\"divider\"></div><div class=\"subtitle\">" + e(text.title) + "</div></header>";
  page += "<section class=\"content\"><section class=\"actions\">";
  page += "<button id=\"chooseButton\" class=\"choose\" type=\"button\">" + e(text.choose) + "</button>";
  page += "<input id=\"bookPicker\" class=\"picker\" type=\"file\" name=\"book\" multiple" + accept + ">";
  // The hint goes in as it is, because it carries its own markup; escaping would show its tags as
  // text.
  page += "<div id=\"dropZone\" class=\"drop\" tabindex=\"0\"><div class=\"drop-icon\" aria-hidden=\"true\"></div>"
          "<div class=\"drop-copy\">" +
          text.pasteHintHTML + "</div></div>";
  if (notice) {
    // The message is escaped, as it may contain characters that mean something in markup. The
    // error class is added with its own leading space.
    page += std::string("<div class=\"notice") + (notice->isError ? " error" : "") + "\" role=\"status\">" +
            e(notice->message) + "</div>";
  }
  page += "<div class=\"support\"><div class=\"support-title\">" + e(text.formats) +
          "</div><div class=\"format-list\">" + e(formatLine) + "</div><div class=\"limit\">" + e(text.limit) +
          "</div></div>";
  // For browsers without scripts. The form has no action, so it posts back to the address of the
  // page, and its input takes one file, which suits a parser that returns the first file of a
  // body.
  page += "<noscript><form method=\"post\" enctype=\"multipart/form-data\"><input type=\"file\" name=\"book\"" +
          accept + " required> <button type=\"submit\">" + e(text.upload) + "</button></form></noscript>";
  page += "</section><section id=\"filePanel\" class=\"files\" aria-live=\"polite\"><div class=\"table-head\"><span>" +
          e(text.fileList) + "</span><span>" + e(text.fileSize) + "</span><span>" + e(text.status) +
          "</span></div><div id=\"fileList\"><div class=\"empty\">" + e(text.empty) + "</div></div></section>";
  // Everything up to the closing line sits in one function, so the constants written here are
  // visible to the script resource that follows but do not become globals.
  page += "</section></main><script>(function () {\n\"use strict\";\n";
  page += "const supported = " + supported + ";\n";
  // The same limit findFile applies to the content, so page and server agree on what is too large.
  page += fmt::format("const maximumBytes = {};\n", ReaderWifiLimits::maximumFileBytes);
  // JSON strings rather than HTML escapes, because a browser does not decode entities inside a
  // script and would show them as they are.
  page += "const labels = {waiting: " + jsonString(text.waiting) + ", uploading: " + jsonString(text.uploading) +
          ", done: " + jsonString(text.done) + ", failed: " + jsonString(text.failed) +
          ", unsupported: " + jsonString(text.unsupported) + ", tooLarge: " + jsonString(text.tooLarge) + "};\n";
  page += "const emptyText = " + jsonString(text.empty) + ";\n";
  // Comes after the constants it can use, and goes in unescaped: a closing script tag within the
  // resource would end the script early.
  page += resourceText(scriptResource);
  page += "\n})();</script></body></html>";
  return page;
}

} // namespace readerwifipage
