/*
 * Turns a picked file into a record ready to install, in two separate steps. read() checks the
 * file and hands back its text, and candidate() takes such text plus the installed list and builds
 * the record. Both report failure through the same two-value error, which toRaw and
 * localizationKey turn into strings. Nothing is stored here: the installed list is copied, not
 * changed.
 */
#include "userscripts/UserScriptFileImport.h"

#include <gio/gio.h>

#include "runtime/GLibOwnership.h"
#include "userscripts/UserScriptState.h"

using runtime::GObjectRef;

std::string_view toRaw(UserScriptFileError error) {
  switch (error) {
  case UserScriptFileError::unreadable: return "unreadable";
  case UserScriptFileError::cannotParseResponse: return "cannotParseResponse";
  }
  return "unreadable";
}

std::string_view localizationKey(UserScriptFileError error) {
  switch (error) {
  case UserScriptFileError::unreadable: return "script.file.unreadable";
  case UserScriptFileError::cannotParseResponse: return "script.download.cannotParseResponse";
  }
  return "script.file.unreadable";
}

std::expected<std::string, UserScriptFileError> UserScriptFileImport::read(const std::filesystem::path& path) {
  const auto file = GObjectRef<GFile>::adopt(g_file_new_for_path(path.c_str()));
  runtime::GLibError error;
  // Asks for just the type and size. Without the no-follow flag a symbolic link is judged by its
  // target, so a link to a folder is refused too.
  const auto info = GObjectRef<GFileInfo>::adopt(
      g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_TYPE "," G_FILE_ATTRIBUTE_STANDARD_SIZE,
                        G_FILE_QUERY_INFO_NONE, nullptr, error.out()));
  if (!info) {
    g_debug("script file %s: %s", path.c_str(), error->message);
    return std::unexpected(UserScriptFileError::unreadable);
  }
  // A folder or a pipe is never opened: reading a pipe could wait forever.
  if (g_file_info_get_file_type(info.get()) != G_FILE_TYPE_REGULAR) {
    return std::unexpected(UserScriptFileError::cannotParseResponse);
  }
  // The size is signed, so its sign is tested before the cast. 2,000,000 bytes pass, 2,000,001
  // don't.
  if (g_file_info_get_size(info.get()) < 0 ||
      static_cast<std::uint64_t>(g_file_info_get_size(info.get())) > maximumBytes) {
    return std::unexpected(UserScriptFileError::cannotParseResponse);
  }
  const auto stream = GObjectRef<GFileInputStream>::adopt(g_file_read(file.get(), nullptr, error.out()));
  if (!stream) {
    g_debug("script file %s: %s", path.c_str(), error->message);
    return std::unexpected(UserScriptFileError::unreadable);
  }
  // The file may have grown since it was measured: one byte past the cap tells.
  std::string text(maximumBytes + 1, '\0');
  gsize length = 0;
  // Keeps reading until the buffer is full or the file ends, so a file shorter than the buffer is
  // a success and length holds the real count.
  const bool read =
      g_input_stream_read_all(G_INPUT_STREAM(stream.get()), text.data(), text.size(), &length, nullptr, error.out());
  if (!read) {
    g_debug("script file %s: %s", path.c_str(), error->message);
    return std::unexpected(UserScriptFileError::unreadable);
  }
  if (length > maximumBytes) return std::unexpected(UserScriptFileError::cannotParseResponse);
  text.resize(length);
  // Also fails on a NUL byte inside the text, since the length is given explicitly.
  if (!g_utf8_validate_len(text.data(), text.size(), nullptr)) {
    return std::unexpected(UserScriptFileError::cannotParseResponse);
  }
  return text;
}

// Parses twice: the first pass yields a record to look up in the installed list, the second builds
// the result with the match as the one being replaced.
std::expected<UserScriptRecord, UserScriptFileError>
UserScriptFileImport::candidate(std::string_view text, const std::vector<UserScriptRecord>& installed) {
  // fromSource accepts a text without a name and fills one in, so the name has to be demanded
  // here.
  if (!UserScriptRecord::hasMetadataBlock(text)) return std::unexpected(UserScriptFileError::cannotParseResponse);
  const auto parsed = UserScriptRecord::fromSource(text, origin);
  if (!parsed) return std::unexpected(UserScriptFileError::cannotParseResponse);
  UserScriptState state;
  state.scripts = installed;
  const auto same = state.installedScript(*parsed);
  auto record = UserScriptRecord::fromSource(text, origin, same ? &*same : nullptr);
  if (!record) return std::unexpected(UserScriptFileError::cannotParseResponse);
  // fromSource leaves a new script switched off. A replacement keeps the switch it was given from
  // the match.
  if (!same) record->isEnabled = true;
  return std::move(*record);
}
