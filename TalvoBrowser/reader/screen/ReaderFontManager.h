#pragma once
// Makes the reader's font families usable: at creation it registers the font
// files already in "ReaderFonts"; on request it downloads a missing family
// (one download at a time), checks the file and registers it for this
// process; it hands out the font to lay pages out with. Main thread.
#include <sigc++/signal.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "reader/layout/ReaderTextStyle.h"
#include "reader/screen/ReaderFontFamily.h"
#include "reader/screen/ReaderFontFiles.h"
#include "runtime/Cancellable.h"
#include "runtime/HttpClient.h"

namespace reader {

enum class ReaderFontDownloadError {
  invalidResponse, // not a 2xx answer
  fileTooLarge,    // over the size limit
  invalidFont,     // the file gives no font with a PostScript name
  transferFailed,  // the connection failed or broke
  saveFailed,      // the folder or the file could not be written
};

std::string_view localizationKey(ReaderFontDownloadError error);
std::string localizedDescription(ReaderFontDownloadError error);

class ReaderFontManager {
public:
  static constexpr std::uint64_t maximumFileBytes = 41'943'040;
  static constexpr std::string_view folderName = "ReaderFonts";
  // The family fontconfig resolves to the desktop's sans-serif font.
  static constexpr std::string_view systemFontFamily = "Sans";

  struct Options {
    std::filesystem::path folder;      // empty: "ReaderFonts" in the application data folder
    runtime::HttpClient::Options http; // tests trust their own server here
  };

  ReaderFontManager();
  explicit ReaderFontManager(Options options);
  ~ReaderFontManager();
  ReaderFontManager(const ReaderFontManager&) = delete;
  ReaderFontManager& operator=(const ReaderFontManager&) = delete;

  // The family being downloaded, if any.
  const std::optional<ReaderFontFamily>& downloading() const { return current; }
  // PostScript names of the families this manager registered; only grows.
  const std::map<ReaderFontFamily, std::string>& registeredNames() const { return postScriptNames; }
  // The family names Pango selects the registered fonts by.
  const std::map<ReaderFontFamily, std::string>& registeredFamilies() const { return familyNames; }
  const std::optional<std::string>& errorMessage() const { return error; }
  // Emitted after any of the three above changed.
  sigc::signal<void()>& signalChanged() { return changed; }

  bool isAvailable(ReaderFontFamily family) const;
  // The family's font at the size when registered, else the system font.
  ReaderFont font(ReaderFontFamily family, double pixelSize) const;

  // Brings the family into use; the completion (main loop, unless the manager
  // goes first) says whether it is usable now. Answers false at once while
  // another download runs.
  void download(ReaderFontFamily family, std::function<void(bool)> completion = {});

  // The family's file in the fonts folder (the folder is made when missing).
  std::expected<std::filesystem::path, ReaderFontDownloadError> fontFileURL(ReaderFontFamily family) const;

private:
  void registerInstalledFonts();
  void fail(ReaderFontDownloadError reason, const std::function<void(bool)>& completion);
  void finishDownload(ReaderFontFamily family, const std::filesystem::path& temporary,
                      const std::filesystem::path& destination, const std::function<void(bool)>& completion);

  std::filesystem::path folder;
  std::optional<ReaderFontFamily> current;
  std::map<ReaderFontFamily, std::string> postScriptNames;
  std::map<ReaderFontFamily, std::string> familyNames;
  std::optional<std::string> error;
  sigc::signal<void()> changed;
  runtime::Cancellable checks;
  std::unique_ptr<runtime::HttpClient> http;
};

} // namespace reader
