// The voice sheet and its guide in a shown window: sections, search as it is
// typed, choosing a voice, the guide's buttons and link, Close and Escape.
#include <gtest/gtest.h>

#include "language/AppLanguage.h"
#include "readaloud-sheets/SheetFixtures.h"
#include "readaloud/views/sheets/ReaderTTSVoiceSheet.h"
#include "support/FindWidget.h"

using aitasktest::click;
using sheettest::ShownSheet;
using testsupport::namedButton;
using testsupport::namedWidget;

namespace {

// Filled by the callbacks that makeSheet wires up. Those lambdas hold a reference to it, so a test
// declares its Calls before the ShownSheet, which is then destroyed first.
struct Calls {
  int refreshed = 0;
  int closed = 0;
  std::vector<std::string> selected;
  std::vector<std::string> opened;
};

// Builds a sheet whose callbacks only record. The selection and the preferred voices are fixed, so
// en-gb-enhanced and de start out marked whatever the language. The height is worked out for a 900
// pixel window, the default of ShownSheet; a test that shows the sheet at another size would need
// another height.
std::unique_ptr<ReaderTTSVoiceSheet> makeSheet(Calls& calls, std::vector<readaloud::ReaderSpeechVoice> voices,
                                               std::string language) {
  return std::make_unique<ReaderTTSVoiceSheet>(ReaderTTSVoiceSheetInputs{
      .values = {.voices = std::move(voices),
                 .selection = std::string("en-gb-enhanced"),
                 .preferredSelections = {"de", "en-gb-enhanced"},
                 .currentLanguageIdentifier = std::move(language),
                 .height = readerTTSVoiceSheetHeight(900, 0)},
      .refresh = [&calls] { ++calls.refreshed; },
      .select = [&calls](const std::string& id) { calls.selected.push_back(id); },
      .close = [&calls] { ++calls.closed; },
      .openURL = [&calls](const std::string& address) { calls.opened.push_back(address); },
  });
}

// Replaces the whole search text rather than adding to it, so successive calls don't build on each
// other. The field takes the focus first, as it would under a person's typing, which lets the
// tests check later what takes the focus away.
void type(ReaderTTSVoiceSheet& sheet, const std::string& text) {
  auto& field = namedWidget<Gtk::Entry>(sheet, "reader.tts.voiceSearchField");
  field.grab_focus();
  field.set_text(text);
  aitasktest::settle();
}

} // namespace

TEST(ReadAloudVoiceSheet, SectionsMarksAndChoosingAVoiceKeepTheSheetOpen) {
  Calls calls;
  ShownSheet shown(makeSheet(calls, sheettest::fakeVoices(), "en-US"));
  auto& sheet = *shown.view;
  // Above the sheet presses go through to the panel's backdrop.
  EXPECT_EQ(sheet.pick(10, 10), nullptr);
  // With en-US, the premium and enhanced English voices count as natural, whatever their region.
  // Bells is enhanced too, but as a novelty it falls to the standard ones. The voice fw comes last
  // in the fixture and still stands with the English voices, since its language is en-US. The
  // other languages follow in the order of the fixture.
  EXPECT_EQ(sheet.shownItems(),
            (std::vector<std::string>{"reader.tts.detectedLanguage", "reader.tts.naturalVoices", "voice:en-us-premium",
                                      "voice:en-gb-enhanced", "reader.tts.standardVoices", "voice:en-us-novelty",
                                      "voice:en-au", "voice:fw", "reader.tts.allInstalledVoices", "voice:de",
                                      "voice:fr", "voice:zh-cn", "voice:zh-tw", "voice:ja"}));
  // The chosen voice and the one chosen for German are marked; the others not.
  ASSERT_NE(sheet.voiceRow("en-gb-enhanced"), nullptr);
  EXPECT_TRUE(sheet.voiceRow("en-gb-enhanced")->has_css_class("marked"));
  EXPECT_TRUE(sheet.voiceRow("de")->has_css_class("marked"));
  EXPECT_FALSE(sheet.voiceRow("en-us-premium")->has_css_class("marked"));
  EXPECT_EQ(sheet.voiceRow("fr")->get_name().raw(), "reader.tts.voice.fr");

  type(sheet, "tingting");
  ASSERT_NE(sheet.voiceRow("zh-cn"), nullptr);
  EXPECT_TRUE(sheet.isSearchFocused());
  // The row is looked up after typing, when the list holds the results of the search.
  click(*sheet.voiceRow("zh-cn"));
  EXPECT_EQ(calls.selected, std::vector<std::string>{"zh-cn"});
  EXPECT_FALSE(sheet.isSearchFocused()) << "the tap also takes the keyboard away";
  EXPECT_EQ(namedWidget<Gtk::Entry>(sheet, "reader.tts.voiceSearchField").get_text().raw(), "tingting")
      << "the search stays";
  // Choosing a voice reports it and nothing more; the close callback is left to Close and Escape.
  EXPECT_EQ(calls.closed, 0);

  // The panel rebuilds the sheet with the new choice; the search survives.
  sheet.update({.voices = sheettest::fakeVoices(),
                .selection = std::string("zh-cn"),
                .preferredSelections = {"zh-cn", "de"},
                .currentLanguageIdentifier = "zh-CN",
                .height = 600});
  // The text is still "tingting", so the update shows the one match under the results heading
  // instead of the sections for zh-CN.
  EXPECT_EQ(sheet.shownItems(), (std::vector<std::string>{"reader.tts.searchResults", "voice:zh-cn"}));
  EXPECT_TRUE(sheet.voiceRow("zh-cn")->has_css_class("marked"));
  click(namedButton(sheet, "reader.tts.clearSearch"));
  EXPECT_EQ(namedWidget<Gtk::Entry>(sheet, "reader.tts.voiceSearchField").get_text().raw(), "");
  // Natural voices never exist for Chinese here: the note stands in their place.
  EXPECT_EQ(std::vector<std::string>(sheet.shownItems().begin(), sheet.shownItems().begin() + 4),
            (std::vector<std::string>{"reader.tts.detectedLanguage", "reader.tts.noNaturalVoices",
                                      "reader.tts.standardVoices", "voice:zh-cn"}));
}

TEST(ReadAloudVoiceSheet, SearchTableBlanksNoMatchAndNoVoices) {
  Calls calls;
  ShownSheet shown(makeSheet(calls, sheettest::fakeVoices(), "en-US"));
  auto& sheet = *shown.view;
  // Taken before anything is typed, so the blank searches are held against the sheet's own full
  // list.
  const auto normal = sheet.shownItems();
  struct Case {
    std::string text;
    std::vector<std::string> items;
    bool clearShown;
  };
  // The cases run in turn on one sheet. Three spaces filter nothing, yet the clear button shows
  // because the field isn't empty. " KYOKO " matches with its spaces and case ignored. "japan" is
  // in neither the name Kyoko nor the tag ja-JP, so it matches by the language's name. "Amelie"
  // doesn't find "Amélie": accents count. The empty text comes last and leaves the field clear for
  // the update below.
  for (const auto& c : std::vector<Case>{
           {"   ", normal, true},
           {" KYOKO ", {"reader.tts.searchResults", "voice:ja"}, true},
           {"japan", {"reader.tts.searchResults", "voice:ja"}, true},
           {"Amelie", {"reader.tts.noMatchingVoices"}, true},
           {"", normal, false},
       }) {
    SCOPED_TRACE("'" + c.text + "'");
    type(sheet, c.text);
    EXPECT_EQ(sheet.shownItems(), c.items);
    EXPECT_EQ(namedButton(sheet, "reader.tts.clearSearch").get_visible(), c.clearShown);
  }

  sheet.update({.voices = {},
                .selection = std::nullopt,
                .preferredSelections = {},
                .currentLanguageIdentifier = "en",
                .height = 500});
  // Without voices the language heading and the note on natural voices stay, and one more note
  // takes the place of the lists.
  EXPECT_EQ(sheet.shownItems(), (std::vector<std::string>{"reader.tts.detectedLanguage", "reader.tts.noNaturalVoices",
                                                          "reader.tts.noVoices"}));
  type(sheet, "x");
  // A search adds its own note above the one that says there are no voices, and the language
  // heading goes.
  EXPECT_EQ(sheet.shownItems(), (std::vector<std::string>{"reader.tts.noMatchingVoices", "reader.tts.noVoices"}));
}

TEST(ReadAloudVoiceSheet, TheGuideOpensItsFixedPageRefreshesOnceAndTakesEscape) {
  Calls calls;
  ShownSheet shown(makeSheet(calls, sheettest::fakeVoices(), "en-US"));
  auto& sheet = *shown.view;
  // Typed only so that the search can be shown to outlast the guide.
  type(sheet, "ava");
  click(namedButton(sheet, "reader.tts.downloadVoices"));
  auto* guide = sheet.guide();
  ASSERT_NE(guide, nullptr);
  aitasktest::settle();
  // The guide covers the whole area, the part above the sheet too.
  EXPECT_NE(sheet.pick(10, 10), nullptr);
  EXPECT_FALSE(sheet.isSearchFocused());
  EXPECT_FALSE(namedButton(sheet, "reader.tts.voiceClose").get_sensitive()) << "Close waits while the guide is shown";

  click(namedButton(*guide, "reader.tts.macVoiceGuide"));
  EXPECT_EQ(calls.opened, std::vector<std::string>{ReaderTTSVoiceDownloadGuide::helpAddress});
  EXPECT_EQ(calls.refreshed, 0);
  EXPECT_NE(sheet.guide(), nullptr) << "the link leaves the guide open";

  // Escape goes to the guide: refresh once, then it closes; the sheet stays with its search.
  shown.escape();
  // The guide has three ways out: Escape here, then its refresh button and its Done button below.
  // Each must refresh exactly once, so the count goes 1, 2, 3.
  EXPECT_EQ(calls.refreshed, 1);
  EXPECT_EQ(sheet.guide(), nullptr);
  EXPECT_EQ(calls.closed, 0);
  EXPECT_TRUE(namedButton(sheet, "reader.tts.voiceClose").get_sensitive());
  EXPECT_EQ(namedWidget<Gtk::Entry>(sheet, "reader.tts.voiceSearchField").get_text().raw(), "ava");

  click(namedButton(sheet, "reader.tts.downloadVoices"));
  // Each opening is checked and fetched anew, because guide() is null once the guide has closed.
  ASSERT_NE(sheet.guide(), nullptr);
  click(namedButton(*sheet.guide(), "reader.tts.refreshVoices"));
  EXPECT_EQ(calls.refreshed, 2);
  EXPECT_EQ(sheet.guide(), nullptr);
  click(namedButton(sheet, "reader.tts.downloadVoices"));
  ASSERT_NE(sheet.guide(), nullptr);
  click(sheet.guide()->doneButton());
  EXPECT_EQ(calls.refreshed, 3);

  // Without the guide Escape closes the sheet, once.
  shown.escape();
  EXPECT_EQ(calls.closed, 1);
  // The close callback only counts and the sheet stays in its window, so Close can still be
  // pressed after Escape and brings the count to 2.
  click(namedButton(sheet, "reader.tts.voiceClose"));
  EXPECT_EQ(calls.closed, 2);
}
