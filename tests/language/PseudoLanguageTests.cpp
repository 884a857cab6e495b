/*
 * Checks the mode in which looked-up texts appear with accented letters, added dots and brackets
 * around them. The mode is set for the whole process from outside, so the tests confirm it is on
 * and then compare exact results.
 */
#include <gtest/gtest.h>

#include <glib.h>

#include <string>

#include "language/AppLanguage.h"
#include "language/CountMessage.h"
#include "language/PseudoText.h"

// Runs with TALVO_PSEUDO_LANGUAGE=1 (tests/language/CMakeLists.txt).
namespace {

// Counts characters, not bytes: accented letters take more than one byte, so a byte count would
// look longer even without added dots.
std::size_t characters(const std::string& text) { return static_cast<std::size_t>(g_utf8_strlen(text.c_str(), -1)); }

TEST(PseudoLanguage, EveryLookedUpTextIsDressedLengthenedAndBracketed) {
  ASSERT_TRUE(pseudotext::enabled());
  const std::string close = AppLanguage::localizedIn("en", "common.close");
  EXPECT_EQ(close, "[Çĺöšé··]");
  const std::string chinese = AppLanguage::localizedIn("zh-Hans", "common.close");
  EXPECT_TRUE(chinese.starts_with("[") && chinese.ends_with("]")) << chinese;
  const std::string english = "Opens your mail application with this message";
  const std::string dressed = AppLanguage::localizedIn("en", "feedback.sendHint");
  // The English text has 45 characters; 45 * 14 / 10 is 63, and the two brackets make 65.
  EXPECT_GE(characters(dressed), characters(english) * 14 / 10 + 2) << dressed;
  EXPECT_EQ(dressed.find("mail"), std::string::npos) << dressed;
}

// Placeholders and markup stay usable: arguments are filled in undressed.
TEST(PseudoLanguage, PlaceholdersAndMarkupStillWork) {
  const std::string search = AppLanguage::localizedIn("en", "addressInput.engineHeaderFormat", "Example");
  EXPECT_TRUE(search.starts_with("[Šéåŕçĥ ŵîţĥ Example")) << search;
  EXPECT_TRUE(search.ends_with("]")) << search;
  EXPECT_EQ(AppLanguage::localizedIn("en", "controller.fPoints", 12.0), "[12 þöîñţš···]");
  // The tag with its id and both placeholders keep their letters, while the text between the tags
  // is dressed.
  EXPECT_EQ(pseudotext::dressed("Press <kbd id=\"k\">Ctrl+V</kbd> or %s {link}"),
            "[Þŕéšš <kbd id=\"k\">Çţŕĺ+Ṽ</kbd> öŕ %s {link}·······]");
  // The Cyrillic letters stay as they are, so here only the brackets and dots show that the text
  // was dressed.
  EXPECT_EQ(localizedCountIn("ru", "toolbar.tabCount", 5), "[5 вкладок····]");
}

} // namespace
