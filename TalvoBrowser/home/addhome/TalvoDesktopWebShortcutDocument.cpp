/*
 * Turns a web address and a title into the bytes of a desktop Link file, and reads such bytes
 * back. Writing and reading share one group name and the keys Type, Name and URL, so a change to
 * one side must be matched on the other. The helpers that drop credentials and build a file name
 * work on their own: contents() writes the URL it holds unchanged, so a caller who wants no
 * password in the file passes the address through shortcutDocumentURL first.
 */
#include "home/addhome/TalvoDesktopWebShortcutDocument.h"

#include <glib.h>

#include <memory>

#include "browser-model/UnicodeText.h"
#include "runtime/GLibOwnership.h"

namespace {

constexpr const char* group = "Desktop Entry";
constexpr std::size_t maximumNameCharacters = 100;

using KeyFile = std::unique_ptr<GKeyFile, decltype(&g_key_file_free)>;

// A missing key and a value GLib cannot convert both come back as none, so callers need a single
// check.
std::optional<std::string> stringValue(GKeyFile* file, const char* key) {
  const runtime::GLibText value(g_key_file_get_string(file, group, key, nullptr));
  if (!value) return std::nullopt;
  return value.str();
}

} // namespace

std::string_view toRaw(DesktopWebShortcutReadError error) {
  switch (error) {
  case DesktopWebShortcutReadError::unreadable: return "unreadable";
  case DesktopWebShortcutReadError::corruptFile: return "corruptFile";
  }
  return "corruptFile";
}

// GKeyFile escapes line breaks in values, so a title containing one stays inside its Name entry
// and cannot begin another key.
std::string TalvoDesktopWebShortcutDocument::contents() const {
  KeyFile file(g_key_file_new(), g_key_file_free);
  g_key_file_set_string(file.get(), group, "Type", "Link");
  g_key_file_set_string(file.get(), group, "Name", name.c_str());
  g_key_file_set_string(file.get(), group, "URL", url.string().c_str());
  gsize length = 0;
  const runtime::GLibText data(g_key_file_to_data(file.get(), &length, nullptr));
  return std::string(data ? data.get() : "", length);
}

std::expected<TalvoDesktopWebShortcutDocument, DesktopWebShortcutReadError>
TalvoDesktopWebShortcutDocument::read(std::string_view bytes) {
  KeyFile file(g_key_file_new(), g_key_file_free);
  if (!g_key_file_load_from_data(file.get(), bytes.data(), bytes.size(), G_KEY_FILE_NONE, nullptr))
    return std::unexpected(DesktopWebShortcutReadError::unreadable);
  if (!g_key_file_has_group(file.get(), group)) return std::unexpected(DesktopWebShortcutReadError::corruptFile);
  // An absent Type is an empty optional, which also compares unequal to "Link", so it is rejected
  // here too.
  if (stringValue(file.get(), "Type") != "Link") return std::unexpected(DesktopWebShortcutReadError::corruptFile);
  const auto text = stringValue(file.get(), "URL");
  if (!text || text->empty()) return std::unexpected(DesktopWebShortcutReadError::corruptFile);
  auto url = foundation::URL::parse(*text);
  if (!url || !url->scheme()) return std::unexpected(DesktopWebShortcutReadError::corruptFile);
  // Name is the one entry that may be missing; it then reads as an empty string.
  return TalvoDesktopWebShortcutDocument{std::move(*url), stringValue(file.get(), "Name").value_or("")};
}

foundation::URL shortcutDocumentURL(const foundation::URL& url) {
  const std::string& text = url.string();
  const auto start = text.find("://");
  if (start == std::string::npos) return url;
  const auto authorityStart = start + 3;
  const auto authorityEnd = text.find_first_of("/?#", authorityStart);
  const auto authority =
      std::string_view(text).substr(authorityStart, authorityEnd == std::string::npos ? std::string::npos
                                                                                      : authorityEnd - authorityStart);
  const auto at = authority.rfind('@');
  if (at == std::string_view::npos) return url;
  auto stripped = foundation::URL::parse(text.substr(0, authorityStart) + text.substr(authorityStart + at + 1));
  return stripped ? *stripped : url;
}

std::string shortcutFileName(std::string_view title) {
  std::string joined;
  for (char c : title) joined += (c == '/' || c == '\\' || c == ':') ? '-' : c;
  std::string name(ostrel::text::trimmingWhiteSpace(joined));
  if (name.empty()) name = "Website";
  // Characters, not bytes: the name is cut between UTF-8 sequences.
  if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) {
    if (name.size() > maximumNameCharacters) name.resize(maximumNameCharacters);
  } else if (g_utf8_strlen(name.data(), static_cast<gssize>(name.size())) > static_cast<glong>(maximumNameCharacters)) {
    // The offset of the 100th character becomes a byte length: 120 two-byte letters are cut to 200
    // bytes. The extension is added after the cut, so it is never lost.
    name.resize(static_cast<std::size_t>(g_utf8_offset_to_pointer(name.data(), maximumNameCharacters) - name.data()));
  }
  return name + TalvoDesktopWebShortcutDocument::fileExtension;
}
