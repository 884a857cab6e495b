// The imported web font: which files are taken, what is stored, and what
// pages are then given; the typed custom scale and the user agents shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runtime/FileStorage.h"
#include "runtime/UserDefaults.h"
#include "sitesettings/UserAgentSettings.h"
#include "sitesettings/WebCustomFontStore.h"
#include "sitesettings/WebFontScaleText.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

namespace {

namespace fs = std::filesystem;

// Both font tests copy this installed file. fs::copy_file throws when its source is missing, so
// they need the DejaVu fonts on the machine that runs them.
const fs::path dejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A file of the size that starts with the bytes; the rest is a hole.
fs::path sparseFile(const fs::path& path, const std::string& head, std::uintmax_t size) {
  { std::ofstream(path, std::ios::binary) << head; }
  // The inner scope has closed the stream by now, so the head is written before the size is set.
  // Growing a file this way fills the rest with zero bytes, which gives a huge font file without
  // writing its contents.
  fs::resize_file(path, size);
  return path;
}

// Turns the callback import into a plain call: the main loop runs until the outcome has been
// delivered, then that outcome is returned. The callback writes into a local by reference, so the
// wait has to end before this function does.
std::expected<void, WebCustomFontError> import(const fs::path& file) {
  std::optional<std::expected<void, WebCustomFontError>> result;
  WebCustomFontStore::importFont(file, [&](std::expected<void, WebCustomFontError> outcome) { result = outcome; });
  EXPECT_TRUE(testsupport::spinUntil([&] { return result.has_value(); }));
  return result.value_or(std::unexpected(WebCustomFontError::readFailed));
}

// The cases run in order over one home folder. The first import has to succeed, because each later
// round checks that its name, type and bytes are still the ones in use after a refusal.
TEST(WebCustomFont, ImportTakesOnlyFontsWithinTheSizeAndKeepsTheFontInUseOtherwise) {
  testsupport::TempTalvoHome home;
  testsupport::TempFolder picked;
  // The upper-case extension and the space are deliberate: the name shown is "My Font", while the
  // stored extension and the file in the folder use "ttf".
  fs::copy_file(dejaVu, picked.path() / "My Font.TTF");
  // These 64 bytes open with the WOFF2 signature but are saved as wrong.woff, so a font signature
  // that does not match the extension is refused too.
  const std::string wrongMagic = "wOF2" + std::string(60, '\0');
  struct Case {
    fs::path file;
    std::optional<WebCustomFontError> refusal;
  };
  // Each refusal isolates one reason. big.woff2 has the right signature and is a single byte over
  // the limit, so size alone decides. missing.woff has an accepted extension, so it passes the
  // name check and fails at reading.
  const Case cases[] = {
      {picked.path() / "My Font.TTF", std::nullopt},
      // Refused by its name before anything is read: the file does not even exist.
      {picked.path() / "x.svg", WebCustomFontError::unsupportedType},
      {picked.path() / "noextension", WebCustomFontError::unsupportedType},
      {picked.write("empty.ttf", ""), WebCustomFontError::invalidFont},
      {picked.write("wrong.woff", wrongMagic), WebCustomFontError::invalidFont},
      {picked.write("text.otf", "OTTO but not a font"), WebCustomFontError::invalidFont},
      {sparseFile(picked.path() / "big.woff2", "wOF2", WebCustomFontStore::maximumFileSize + 1),
       WebCustomFontError::fileTooLarge},
      {picked.path() / "missing.woff", WebCustomFontError::readFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    const auto result = import(c.file);
    if (c.refusal) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), *c.refusal);
    } else {
      EXPECT_TRUE(result);
    }
    // The first font stays in use through every refusal.
    EXPECT_EQ(WebCustomFontStore::customFontDisplayName(), "My Font");
    // Read again in each round, so the comparison is with what a page would be given after this
    // import and not with an earlier copy.
    const auto resource = WebCustomFontStore::currentResource();
    ASSERT_TRUE(resource);
    EXPECT_EQ(resource->mimeType, "font/ttf");
    EXPECT_EQ(resource->data, runtime::readWholeFile(dejaVu).value());
  }
  EXPECT_EQ(runtime::UserDefaults::standard().optionalString(WebCustomFontStore::fileExtensionKey), "ttf");
  EXPECT_TRUE(fs::exists(WebCustomFontStore::folder() / "current.ttf"));
}

// Two imports with different extensions leave two files in the folder, so the stored extension and
// not the presence of a file decides which one is in use.
TEST(WebCustomFont, TheLatestImportIsUsedUntilItsFileIsDamaged) {
  testsupport::TempTalvoHome home;
  testsupport::TempFolder picked;
  fs::copy_file(dejaVu, picked.path() / "A.ttf");
  ASSERT_TRUE(import(picked.path() / "A.ttf"));
  // Exactly the limit is taken.
  ASSERT_TRUE(import(sparseFile(picked.path() / "B.woff", "wOFF", WebCustomFontStore::maximumFileSize)));
  // The earlier import's file is still there after the second one, yet the name and type below
  // come from the second.
  EXPECT_TRUE(fs::exists(WebCustomFontStore::folder() / "current.ttf"));
  EXPECT_EQ(fs::file_size(WebCustomFontStore::folder() / "current.woff"), WebCustomFontStore::maximumFileSize);
  EXPECT_EQ(WebCustomFontStore::customFontDisplayName(), "B");
  const auto resource = WebCustomFontStore::currentResource();
  ASSERT_TRUE(resource);
  EXPECT_EQ(resource->mimeType, "font/woff");
  EXPECT_EQ(resource->data.size(), WebCustomFontStore::maximumFileSize);

  // Damaged later: nothing is offered, while the keys still name it.
  ASSERT_TRUE(runtime::writeFileAtomically(WebCustomFontStore::folder() / "current.woff", "not a font"));
  // The file's contents are checked again when the font is asked for. The display name disappears
  // with it although its key is still stored, so the two stay consistent.
  EXPECT_FALSE(WebCustomFontStore::currentResource());
  EXPECT_FALSE(WebCustomFontStore::customFontDisplayName());
  auto& defaults = runtime::UserDefaults::standard();
  EXPECT_EQ(defaults.optionalString(WebCustomFontStore::fileExtensionKey), "woff");
  EXPECT_EQ(defaults.optionalString(WebCustomFontStore::displayNameKey), "B");
  // A stored extension that is no font type offers nothing either.
  defaults.setString(WebCustomFontStore::fileExtensionKey, "svg");
  EXPECT_FALSE(WebCustomFontStore::currentResource());
}

// The accepted range is 50 to 300, both ends included, with an optional plus and leading zeros but
// no spaces, exponent or minus. Length is not the measure of overflow: twenty nines are refused,
// while twenty zeros before 150 still give 150. The last two texts lie at the edge of a signed
// 64-bit integer, where a careless conversion or negation would overflow.
TEST(WebFontScaleText, TheCustomScaleIsTheTypedTextExactly) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"135", 135}, {"+135", 135}, {"050", 50}, {"50", 50}, {"300", 300},
      {"49", std::nullopt}, {"301", std::nullopt}, {"-100", std::nullopt}, {"1e2", std::nullopt},
      {" 120", std::nullopt}, {"120 ", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt},
      {"-0", std::nullopt}, {"12a", std::nullopt},
      {"99999999999999999999", std::nullopt}, {"00000000000000000000150", 150},
      {"9223372036854775808", std::nullopt}, {"-9223372036854775808", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parsedCustomWebFontScale(text), expected) << '"' << text << '"';
  // The label does no range check and adds no digit grouping, so 1234 is shown as it is although
  // it could not be typed as a scale.
  EXPECT_EQ(webFontPercentLabel(1234), "1234%");
}

// The text argument counts in custom mode alone; phone and desktop show their fixed agents
// whatever is passed. Custom text loses the white space at its ends but keeps the inner spaces,
// and text of white space alone becomes empty.
TEST(UserAgentDisplay, EachModeShowsWhatItSends) {
  const std::string phone = UserAgentSettings::displayedUserAgent(UserAgentMode::phone, "ignored");
  EXPECT_EQ(phone, nembra::defaultUserAgent);
  EXPECT_NE(phone.find("iPhone OS 18_0 like Mac OS X"), std::string::npos);
  EXPECT_TRUE(phone.ends_with(std::string(" ") + nembra::defaultUserAgentFeatureCode));
  EXPECT_EQ(UserAgentSettings::displayedUserAgent(UserAgentMode::desktop, "x"), UserAgentSettings::desktopUserAgent);
  EXPECT_EQ(UserAgentSettings::displayedUserAgent(UserAgentMode::custom, "  Agent/1 (inner space)\n"),
            "Agent/1 (inner space)");
  EXPECT_EQ(UserAgentSettings::displayedUserAgent(UserAgentMode::custom, " \n "), "");
}

} // namespace
