/*
 * Checks which texts pass as web addresses and how short-lived messages come and go. Each kind of
 * message has its own way of telling whether a timer still belongs to it: confirmation toasts an
 * ID, scan toasts their text, input errors a generation number. Most tests call the expire methods
 * directly to fix the order of events, and the last two let real timers run on the main loop.
 */
#include "window/BrowserNotices.h"

#include "support/MainLoopWait.h"

#include <gtest/gtest.h>

TEST(LooksLikeWebAddressTest, Cases) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://example.com/a?b=c", true},
      {"HTTP://example.com", true},
      {"example.com", true},
      {"www.example.com/path", true},
      {"http://localhost", true},
      {"example.com/a b", false},
      {" example.com", false},
      {"example.com\t", false},
      {"ftp://files.example.com", false},
      {"mailto:someone@example.com", false},
      {"javascript:alert(1)", false},
      {"word", false},
      {"", false},
      {"a..b c", false},
      {"\xff\xfe.com", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(looksLikeWebAddress(text), expected) << text;
}

TEST(BrowserNoticesTest, OlderToastTimerLeavesNewerToastAlone) {
  BrowserNotices notices;
  int changes = 0;
  notices.confirmationToastChanged.connect([&] { ++changes; });
  const auto first = notices.showConfirmationToast("tabs.privateEnabled");
  const auto second = notices.showConfirmationToast("tabs.privateDisabled");
  EXPECT_NE(first.id, second.id);
  notices.expireConfirmationToast(first.id);
  ASSERT_TRUE(notices.confirmationToast());
  EXPECT_EQ(notices.confirmationToast()->messageKey, "tabs.privateDisabled");
  notices.expireConfirmationToast(second.id);
  EXPECT_FALSE(notices.confirmationToast());
  // Two showings and one removal make three; the expiry with the old ID changed nothing and sent
  // no signal.
  EXPECT_EQ(changes, 3);
}

TEST(BrowserNoticesTest, ScanToastIsMatchedByItsText) {
  BrowserNotices notices;
  notices.showScanToast("same");
  notices.showScanToast("same");
  notices.expireScanToast("same");  // the first timer removes the second toast too
  EXPECT_FALSE(notices.scanToast());
  notices.showScanToast("new");
  notices.expireScanToast("old");
  EXPECT_EQ(notices.scanToast(), "new");
}

TEST(BrowserNoticesTest, InputErrorClearingActsOnlyOnItsOwnGeneration) {
  BrowserNotices notices;
  notices.showInputError("first", std::chrono::seconds(3));
  const auto firstGeneration = notices.inputErrorGeneration();
  notices.showInputError("second", std::chrono::seconds(3));
  notices.expireInputError(firstGeneration);
  EXPECT_EQ(notices.inputError(), "second");

  // Tap, then a message without delay: the old delayed clearing finds a newer generation.
  const auto secondGeneration = notices.inputErrorGeneration();
  notices.clearInputError();
  notices.showInputError("stays");
  // Clearing and showing again moved the generation on, so the number saved before them no longer
  // matches.
  notices.expireInputError(secondGeneration);
  EXPECT_EQ(notices.inputError(), "stays");
  notices.clearInputError();
  EXPECT_FALSE(notices.inputError());
}

TEST(BrowserNoticesTest, MessagesBringTheHiddenToolbarBack) {
  BrowserNotices notices;
  int toolbarChanges = 0;
  notices.addressToolbarHiddenChanged.connect([&] { ++toolbarChanges; });
  notices.setAddressToolbarHiddenByPageScroll(true);
  notices.showConfirmationToast("bookmark.saved");
  EXPECT_FALSE(notices.isAddressToolbarHiddenByPageScroll());
  EXPECT_EQ(notices.pageScrollToolbarTracker(), PageScrollToolbarTracker{});
  notices.showScanToast("text");  // toolbar already visible: nothing more changes
  // One change for hiding and one for the toast that brought the toolbar back.
  EXPECT_EQ(toolbarChanges, 2);
}

TEST(BrowserNoticesTest, TimersClearMessagesOnTheMainLoop) {
  BrowserNotices notices;
  notices.showConfirmationToast("share.copied");
  notices.showScanToast("scanned");
  notices.showInputError("bad", std::chrono::milliseconds(50));
  // Shown without a delay, so it has no timer of its own, and the pending 50 ms clearing belongs
  // to the older error.
  notices.showInputError("kept");
  TALVO_WAIT_UNTIL(!notices.confirmationToast() && !notices.scanToast());
  EXPECT_EQ(notices.inputError(), "kept");
}

TEST(BrowserNoticesTest, PendingTimersDieWithTheModel) {
  {
    BrowserNotices notices;
    notices.showConfirmationToast("share.copied");
    notices.showInputError("bad", std::chrono::milliseconds(1));
  }
  // The 1 ms timer falls due after the model is gone. A callback still connected would then touch
  // a destroyed object.
  testsupport::spinFor(std::chrono::milliseconds(30));
  SUCCEED();
}
