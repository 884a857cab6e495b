// The font picker over a real reader, with its families served by a loopback
// server: a download turns every row off and spins on its own row, then
// selects the family and returns to the page settings, also after the picker
// closed; a failure shows the manager's error and leaves the choice alone.
#include <gtest/gtest.h>

#include "SettingsReaderWindow.h"
#include "reader/chrome/panels/ReaderFontPickerPanel.h"
#include "runtime/FileStorage.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

using namespace reader;
using Keys = TextReaderSettingKeys;
using testsupport::LoopbackResponse;
using testsupport::namedWidget;

namespace {

const std::filesystem::path dejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

LoopbackResponse fontFile(std::string body, bool held = false) {
  auto response = LoopbackResponse::text(std::move(body));
  response.contentType = "application/octet-stream";
  response.held = held;
  return response;
}

class FontPickerTest : public ::testing::Test {
protected:
  void SetUp() override {
    runtime::UserDefaults::resetStandard();
    const auto font = runtime::readWholeFile(dejaVuSans, 64 * 1024 * 1024);
    ASSERT_TRUE(font) << "DejaVu Sans is installed";
    server.handle("/held.ttf", fontFile(*font, true));
    server.handle("/font.ttf", fontFile(*font));
    server.handle("/moved", LoopbackResponse::redirect("/font.ttf"));
    server.handle("/missing", LoopbackResponse::withStatus(404, "gone"));
    server.handle("/page", LoopbackResponse::html("<html><body>No font here</body></html>"));
    serve(ReaderFontFamily::notoSansCJK, "/held.ttf");
    serve(ReaderFontFamily::notoSerifCJK, "/missing");
    serve(ReaderFontFamily::marloWenKai, "/moved");
    shown = std::make_unique<settingstest::SettingsReaderWindow>(
        folder.write("lamp.txt", settingstest::sampleBookText("Lamp")));
    TALVO_WAIT_UNTIL(shown->model().pagination().paginationReady());
    open();
  }
  void TearDown() override {
    shown.reset();
    runtime::UserDefaults::resetStandard();
  }
  void serve(ReaderFontFamily family, const std::string& path) {
    runtime::UserDefaults::standard().setString(downloadURLKey(family), server.url(path));
  }
  void open() {
    shown->model().overlays().setPanel(TalvoReaderPanel::fontPicker);
    TALVO_WAIT_UNTIL((picker = shown->control<ReaderFontPickerPanel>("reader.fontPicker.panel")) != nullptr &&
                     picker->get_mapped());
  }
  void tap(ReaderFontFamily family) {
    auto& row = picker->row(family);
    ASSERT_TRUE(row.is_sensitive());
    row.activate();
  }
  std::string storedFamily() { return runtime::UserDefaults::standard().stringValue(Keys::fontFamily); }

  testsupport::TempTalvoHome home;
  testsupport::TempFolder folder;
  testsupport::LoopbackServer server;
  std::unique_ptr<settingstest::SettingsReaderWindow> shown;
  ReaderFontPickerPanel* picker = nullptr;
};

} // namespace

TEST_F(FontPickerTest, ADownloadDisablesEveryRowThenSelectsTheFamilyAndReturnsToSettings) {
  EXPECT_EQ(picker->badge(ReaderFontFamily::system), ReaderFontRowBadge::selected);
  EXPECT_EQ(picker->badge(ReaderFontFamily::notoSansCJK), ReaderFontRowBadge::download);
  tap(ReaderFontFamily::notoSansCJK);
  TALVO_WAIT_UNTIL(picker->badge(ReaderFontFamily::notoSansCJK) == ReaderFontRowBadge::spinner);
  for (auto family : allReaderFontFamilies) EXPECT_FALSE(picker->row(family).is_sensitive());
  EXPECT_EQ(picker->badge(ReaderFontFamily::system), ReaderFontRowBadge::selected);

  // A second family asked for meanwhile is refused by the manager at once. No
  // wait for queued work here: the spinner's frames keep the main loop busy
  // above low priority, and the held download would time out meanwhile.
  g_signal_emit_by_name(picker->row(ReaderFontFamily::marloWenKai).gobj(), "clicked");
  EXPECT_EQ(shown->model().pagination().spreadLayout().readerFontManager().downloading(),
            ReaderFontFamily::notoSansCJK);
  EXPECT_EQ(picker->badge(ReaderFontFamily::marloWenKai), ReaderFontRowBadge::download);

  TALVO_WAIT_UNTIL(server.requestCount("/held.ttf") == 1);
  server.release("/held.ttf");
  TALVO_WAIT_UNTIL(storedFamily() == "notoSansCJK");
  TALVO_WAIT_UNTIL(shown->model().overlays().panel() == TalvoReaderPanel::settings);
  EXPECT_TRUE(
      shown->model().pagination().spreadLayout().readerFontManager().isAvailable(ReaderFontFamily::notoSansCJK));
  EXPECT_FALSE(
      shown->model().pagination().spreadLayout().readerFontManager().isAvailable(ReaderFontFamily::marloWenKai));

  // Registered and not chosen shows a tick; the system font needs no network.
  open();
  EXPECT_EQ(picker->badge(ReaderFontFamily::notoSansCJK), ReaderFontRowBadge::selected);
  tap(ReaderFontFamily::system);
  TALVO_WAIT_UNTIL(storedFamily() == "system" && shown->model().overlays().panel() == TalvoReaderPanel::settings);
  open();
  EXPECT_EQ(picker->badge(ReaderFontFamily::notoSansCJK), ReaderFontRowBadge::available);
}

TEST_F(FontPickerTest, FailuresShowTheErrorAndLeaveTheChoice) {
  auto& error = namedWidget<Gtk::Label>(*picker, "reader.fontPicker.error");
  ASSERT_FALSE(error.get_visible());
  tap(ReaderFontFamily::notoSerifCJK);
  TALVO_WAIT_UNTIL(error.get_visible());
  EXPECT_EQ(error.get_text().raw(), localizedDescription(ReaderFontDownloadError::invalidResponse));
  EXPECT_EQ(storedFamily(), "");
  EXPECT_EQ(shown->model().overlays().panel(), TalvoReaderPanel::fontPicker);
  for (auto family : allReaderFontFamilies) EXPECT_TRUE(picker->row(family).is_sensitive());

  // The next try clears the error; HTML with a 200 is no font.
  serve(ReaderFontFamily::notoSerifCJK, "/page");
  tap(ReaderFontFamily::notoSerifCJK);
  TALVO_WAIT_UNTIL(error.get_visible() &&
                   error.get_text().raw() == localizedDescription(ReaderFontDownloadError::invalidFont));
  EXPECT_EQ(storedFamily(), "");
  // A redirect to a real font works.
  tap(ReaderFontFamily::marloWenKai);
  TALVO_WAIT_UNTIL(storedFamily() == "marloWenKai");
}

TEST_F(FontPickerTest, ADownloadEndingAfterThePickerClosedStillSelectsAndReopensSettings) {
  tap(ReaderFontFamily::notoSansCJK);
  TALVO_WAIT_UNTIL(shown->model().pagination().spreadLayout().readerFontManager().downloading().has_value());
  shown->model().overlays().setPanel(std::nullopt);
  TALVO_WAIT_UNTIL(shown->shownSheet() == nullptr && server.requestCount("/held.ttf") == 1);
  server.release("/held.ttf");
  TALVO_WAIT_UNTIL(storedFamily() == "notoSansCJK");
  EXPECT_EQ(shown->model().overlays().panel(), TalvoReaderPanel::settings);
}
