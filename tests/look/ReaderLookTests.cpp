// The book reader's contents drawer and find bar read in both colour schemes
// of the program, over a light reading theme and over night: every text of
// theirs reads on what is drawn behind it, and both take the reader's dark
// look at night whatever the program's scheme.
#include <gtest/gtest.h>

#include "ContrastProbe.h"
#include "SchemeSwitch.h"
#include "reader/chrome/ReaderCatalogPanel.h"
#include "reader/textreader/TextReaderSettings.h"
#include "reader/textreader/TextReaderView.h"
#include "runtime/UserDefaults.h"
#include "support/MainLoopWait.h"
#include "support/PaintedFrame.h"
#include "support/TempTalvoHome.h"

using namespace reader;
using palvik::ColorScheme;

namespace {

// Makes eight chunks and eight contents entries: a volume heading, then three chapters, twice.
// Chapter numbers start again in the second volume, so the two volumes hold chapters with equal
// titles that differ only by their chunk index.
ReaderDocument novelInVolumes() {
  ReaderDocument document;
  document.id = foundation::UUID::random();
  document.title = "风起云涌";
  std::vector<std::string> chunks;
  for (int volume = 1; volume <= 2; ++volume) {
    chunks.push_back("第" + std::string(volume == 1 ? "一" : "二") + "卷 风起\n");
    // An entry points at its chunk by index, taken as size() - 1, so the chunk has to be pushed
    // first. The volumes land on 0 and 4, their chapters on 1 to 3 and 5 to 7.
    document.chapters.push_back(
        {"第" + std::string(volume == 1 ? "一" : "二") + "卷 风起", static_cast<std::int64_t>(chunks.size() - 1)});
    for (int chapter = 1; chapter <= 3; ++chapter) {
      std::string text = "第" + std::to_string(chapter) + "章 少年\n";
      for (int line = 0; line < 20; ++line) text += "山风吹过竹林，少年抬头望向远方的群山。\n";
      chunks.push_back(text);
      document.chapters.push_back(
          {"第" + std::to_string(chapter) + "章 少年", static_cast<std::int64_t>(chunks.size() - 1)});
    }
  }
  document.chunks = ReaderChunkList(chunks);
  return document;
}

// A reader in a window of its own, on a temporary home. The home is declared first, so it is built
// before the window and the view and outlives both. The settings it writes are the shared standard
// defaults, so two of these with different night values cannot stand side by side.
struct ReaderLookWindow {
  testsupport::TempTalvoHome home;
  Gtk::Window window;
  std::unique_ptr<TextReaderView> view;

  explicit ReaderLookWindow(bool night) {
    runtime::UserDefaults::resetStandard();
    runtime::UserDefaults::standard().setBool(TextReaderSettingKeys::operationGuideSeen, true);
    runtime::UserDefaults::standard().setBool(TextReaderSettingKeys::nightMode, night);
    TextReaderInputs inputs;
    inputs.source = TextReaderSource::inMemory(novelInVolumes());
    inputs.sourceIdentifier = "look-novel";
    inputs.desktopCommandsEnabled = true;
    view = std::make_unique<TextReaderView>(std::move(inputs));
    window.set_default_size(900, 700);
    window.set_child(*view);
    window.present();
    // Nothing can be read before the document is loaded and paginated. A constructor cannot use
    // ASSERT, which returns from the function, so a timeout is recorded as a failure and the test
    // goes on.
    EXPECT_TRUE(
        testsupport::spinUntil([&] { return model().loading().document() && model().pagination().paginationReady(); }));
  }
  // The window's child is the view that the unique_ptr owns, so it is taken out of the window
  // before it is destroyed. The defaults are reset last, once no view is left.
  ~ReaderLookWindow() {
    window.unset_child();
    view.reset();
    runtime::UserDefaults::resetStandard();
  }
  TextReaderModel& model() { return view->model(); }
  void settle() {
    testsupport::waitForPaintedFrame(window);
    testsupport::spinFor(std::chrono::milliseconds(400)); // the drawer's slide and the layers' fade
    // The result is dropped: this call is made for the drawing it causes, so that the next reading
    // finds the change finished.
    looktest::lowContrastTexts(window);
    testsupport::spinFor(std::chrono::milliseconds(100));
  }
  // Texts under the named widget that do not read. The coloured tab titles,
  // volume titles and the chapter being read are heavy type and read by the
  // large-text rule (3:1); every other text needs 4.5:1.
  std::vector<looktest::LowContrastText> unreadable(const std::string& under) {
    auto found = looktest::lowContrastTexts(window);
    std::erase_if(found, [&](const looktest::LowContrastText& text) {
      const bool heavy = text.path.find("reader.catalog.tab.") != std::string::npos ||
                         text.path.find("reader.catalog.chapter.") != std::string::npos;
      // Drops what lies outside the named widget and heavy text from 3:1 up. A chapter title at
      // 3.4 is dropped and one at 2.8 stays; a find bar text at 3.4 stays too, as its path holds
      // neither prefix.
      return text.path.find(under) == std::string::npos || (heavy && text.ratio >= 3);
    });
    return found;
  }
  // Empty both when no widget has the name and when no background could be read, so callers assert
  // on it before they use the colour.
  std::optional<Gdk::RGBA> background(const char* name) {
    auto* widget = looktest::findNamed(window, name);
    return widget ? looktest::backgroundOf(window, *widget) : std::nullopt;
  }
};

double lightness(const Gdk::RGBA& color) { return (color.get_red() + color.get_green() + color.get_blue()) / 3; }

class ReaderLook : public ::testing::Test {
protected:
  // The theme variant is a setting of the whole process; without this the dark scheme of the last
  // round would carry over into later tests.
  void TearDown() override { looktest::useScheme(ColorScheme::light); }
};

} // namespace

TEST_F(ReaderLook, ContentsAndFindReadInBothSchemesAndTakeTheNightLook) {
  for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
    looktest::useScheme(scheme);
    for (const bool night : {false, true}) {
      const std::string name = std::string(looktest::schemeName(scheme)) + (night ? " scheme, night" : " scheme, day");
      ReaderLookWindow reader(night);
      reader.model().overlays().setPanel(TalvoReaderPanel::catalog);
      reader.settle();
      // unreadable() returns an empty list for a widget that is not there, so without this check a
      // drawer that never opened would pass.
      ASSERT_NE(looktest::findNamed(reader.window, "reader.catalog.panel"), nullptr) << name;
      auto found = reader.unreadable("reader.catalog.panel");
      EXPECT_TRUE(found.empty()) << name << ", contents:\n" << looktest::describe(found);
      const auto drawer = reader.background("reader.catalog.panel");
      ASSERT_TRUE(drawer) << name;
      // Compares two truths, so it fails both for a light drawer at night and for a dark one by
      // day. A mean channel value of 0.12 counts as dark, 0.9 as light.
      EXPECT_EQ(lightness(*drawer) < 0.3, night) << name << ": the drawer is " << drawer->to_string();

      reader.model().overlays().setPanel(std::nullopt);
      reader.model().overlays().setReaderFindVisible(true);
      reader.settle();
      auto* bar = looktest::findNamed(reader.window, "reader.find.bar");
      ASSERT_NE(bar, nullptr) << name;
      found = reader.unreadable("reader.find.bar");
      EXPECT_TRUE(found.empty()) << name << ", find:\n" << looktest::describe(found);
      const auto barColor = reader.background("reader.find.bar");
      ASSERT_TRUE(barColor) << name;
      EXPECT_EQ(lightness(*barColor) < 0.3, night) << name << ": the find bar is " << barColor->to_string();
    }
  }
}

// Night mode switched while the contents are closed: opened again, they list
// their chapters (the rows were once bound while hidden and never drawn).
TEST_F(ReaderLook, TheContentsListTheirChaptersAfterNightModeChangedWhileTheyWereClosed) {
  // Each round reads the contents under the mode set by the round before, day at first, and then
  // switches to the mode in the list while the drawer is closed. The last switch, to night, is
  // read after the loop.
  ReaderLookWindow reader(false);
  for (const bool night : {true, false, true}) {
    reader.model().overlays().setPanel(TalvoReaderPanel::catalog);
    reader.settle();
    auto* rows = looktest::findNamed(reader.window, "reader.catalog.chapters");
    ASSERT_NE(rows, nullptr);
    EXPECT_GT(looktest::inkShare(reader.window, *rows), 0.01) << "before night " << night;
    reader.model().overlays().setPanel(std::nullopt);
    // Lets the drawer finish closing, so that the mode changes while it is hidden and not during
    // its slide.
    reader.settle();
    runtime::UserDefaults::standard().setBool(TextReaderSettingKeys::nightMode, night);
    TALVO_WAIT_UNTIL(reader.model().settings().isNightModeEnabled == night);
  }
  reader.model().overlays().setPanel(TalvoReaderPanel::catalog);
  reader.settle();
  auto* rows = looktest::findNamed(reader.window, "reader.catalog.chapters");
  ASSERT_NE(rows, nullptr);
  EXPECT_GT(looktest::inkShare(reader.window, *rows), 0.01);
}
