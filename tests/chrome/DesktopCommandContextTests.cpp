/*
 * Checks how a window's command state is worked out before any menu uses it. The collector part
 * reports reader commands through a reporter bound to one presentation key, then runs the close
 * closure of the context it gets back to see whose commands won. The window part feeds plain tab
 * flags and inputs to free functions and compares the derived answers. No real page or window is
 * made, so the rules are tested on values alone.
 */
#include <gtest/gtest.h>

#include "chrome/commands/DesktopReaderCommandCollector.h"
#include "chrome/commands/DesktopWindowCommandState.h"
#include "support/WindowCommandStandIn.h"

namespace {

// Running close overwrites the log with the given name, so the log tells which report the
// collector chose. The closure keeps the bare pointer, so the string must outlive it. The nullopt
// leaves the reader without a find command.
DesktopReaderCommandContext readerCommands(std::string* log, std::string name) {
  return DesktopReaderCommandContext{true, [log, name] { *log = name; }, std::nullopt};
}

std::string closeOf(const std::optional<DesktopReaderCommandContext>& context) {
  return context ? "present" : "absent";
}

TEST(DesktopReaderCommandCollector, TextLayerWinsAndFallsBackToArchive) {
  DesktopReaderCommandCollector collector;
  const auto key = DesktopReaderCommandCollector::presentationKey("P1", false);
  // The key joins the page id and the flag, so the same page with the other flag value is a
  // different presentation. The next test relies on that to make a stale reporter.
  EXPECT_EQ(key, "P1:false");
  collector.setPresentation(key);
  auto report = collector.reporterFor(key);

  std::string closed;
  const auto archiveOwner = foundation::UUID::random();
  const auto textOwner = foundation::UUID::random();
  report(DesktopReaderCommandLayer::archive, archiveOwner, readerCommands(&closed, "archive"));
  // The archive layer reported first and text second, yet text is chosen. Both stay stored, which
  // the fallback below depends on.
  report(DesktopReaderCommandLayer::text, textOwner, readerCommands(&closed, "text"));
  collector.readerContext(false)->close();
  EXPECT_EQ(closed, "text");

  // Reporting nullopt withdraws the commands of this owner in this layer; the archive entry was
  // never withdrawn, so close now writes "archive".
  report(DesktopReaderCommandLayer::text, textOwner, std::nullopt);
  collector.readerContext(false)->close();
  EXPECT_EQ(closed, "archive");

  // The argument true hides the commands although the archive entry is still held.
  EXPECT_EQ(closeOf(collector.readerContext(true)), "absent") << "the reader overlay hides the commands";
}

TEST(DesktopReaderCommandCollector, LateWithdrawalAndStaleReportsChangeNothing) {
  DesktopReaderCommandCollector collector;
  int changes = 0;
  collector.onChange = [&] { ++changes; };
  const auto oldKey = DesktopReaderCommandCollector::presentationKey("P1", false);
  const auto newKey = DesktopReaderCommandCollector::presentationKey("P1", true);
  // This reporter is bound to the old key before the presentation moves on, so whatever it sends
  // later must be dropped.
  auto staleReport = collector.reporterFor(oldKey);
  collector.setPresentation(newKey);
  auto report = collector.reporterFor(newKey);

  std::string closed;
  const auto first = foundation::UUID::random();
  const auto second = foundation::UUID::random();
  report(DesktopReaderCommandLayer::text, first, readerCommands(&closed, "first"));
  // A second owner in the same layer replaces the first. The withdrawal that follows names the
  // first owner, so it must not remove what the second one put there.
  report(DesktopReaderCommandLayer::text, second, readerCommands(&closed, "second"));
  report(DesktopReaderCommandLayer::text, first, std::nullopt); // the old view goes away late
  collector.readerContext(false)->close();
  EXPECT_EQ(closed, "second");

  // Counting from here shows that a stale report neither changes the commands nor calls onChange.
  // The second stale call uses the current owner's id, so the key alone has to reject it.
  const int before = changes;
  staleReport(DesktopReaderCommandLayer::text, first, readerCommands(&closed, "stale"));
  staleReport(DesktopReaderCommandLayer::text, second, std::nullopt);
  EXPECT_EQ(changes, before);
  collector.readerContext(false)->close();
  EXPECT_EQ(closed, "second");

  collector.setPresentation(std::nullopt); // the reader closed
  EXPECT_EQ(closeOf(collector.readerContext(false)), "absent");
  // Without a presentation even the reporter for the latest key is ignored, so a view that reports
  // late can't bring the commands back.
  report(DesktopReaderCommandLayer::text, second, readerCommands(&closed, "after close"));
  EXPECT_EQ(closeOf(collector.readerContext(false)), "absent");

  // The key is the same as before the close, yet neither the old entry nor the report sent while
  // closed may reappear.
  collector.setPresentation(newKey); // presenting again starts empty
  EXPECT_EQ(closeOf(collector.readerContext(false)), "absent");
}

TEST(DesktopWindowCommandState, InternalHomePageAndWebContent) {
  // The tab flags are given by position. The first is set in every case but "no tab", the second
  // just for the AI chat tab, and the third where the tab has its URL.
  struct Case {
    const char* name;
    DesktopSelectedTabState tab;
    bool bookshelf;
    bool home;
    bool web;
  };
  const Case cases[]{
      {"no tab", {}, false, false, false},
      {"fresh tab without page", {true, false, false, false, false}, false, true, false},
      {"fresh tab, page without address", {true, false, false, true, false}, false, true, false},
      {"page started loading before the tab has its URL", {true, false, false, true, true}, false, false, true},
      {"tab with URL", {true, false, true, true, true}, false, false, true},
      {"AI chat tab", {true, true, false, false, false}, false, false, false},
      {"bookshelf over a page", {true, false, true, true, true}, true, true, false},
  };
  for (const auto& c : cases) {
    // Home and web are checked apart because they are not opposites: with no tab or an AI chat tab
    // both are false. With the bookshelf over a loaded page, home is true and web false, whatever
    // the page flags say.
    EXPECT_EQ(isShowingInternalHomePage(c.tab, c.bookshelf), c.home) << c.name;
    EXPECT_EQ(isWebContentActive(c.tab, c.bookshelf), c.web) << c.name;
  }
}

// Neither group has a recorded command, but both are non-null, so a null group in the resulting
// context was dropped by the function under test.
DesktopCommandGroups standInGroups() {
  return {testsupport::windowCommandStandIn({}), testsupport::tabCommandStandIn({})};
}

// First a fresh tab without a page: both groups were passed in but must come out null, while
// closing the tab stays possible. Then the same inputs object gets a page and the groups pass
// through.
TEST(DesktopWindowCommandState, ContextWithoutPageHasNoActionsButCanCloseTheTab) {
  DesktopWindowCommandInputs inputs;
  inputs.tab = {true, false, false, false, false};
  auto context = makeDesktopCommandContext(inputs, standInGroups(), nullptr, std::nullopt);
  EXPECT_FALSE(bool(context.commands));
  EXPECT_FALSE(bool(context.tabCommands));
  EXPECT_EQ(context.page, nullptr);
  EXPECT_TRUE(context.canCloseTab);
  EXPECT_TRUE(context.isEnabled);

  // A made-up address that must never be dereferenced; the code under test may just compare it
  // with null and pass it on.
  auto* page = reinterpret_cast<nembra::WebPageModel*>(0x1000);
  inputs.tab = {true, false, true, true, true};
  inputs.isSavingPageArchive = true;
  inputs.isGlobalBoldEnabled = true;
  context = makeDesktopCommandContext(inputs, standInGroups(), page, std::nullopt);
  EXPECT_TRUE(bool(context.commands));
  EXPECT_TRUE(bool(context.tabCommands));
  EXPECT_EQ(context.page, page);
  EXPECT_TRUE(context.isWebContentActive);
  EXPECT_TRUE(context.isSavingPage);
  EXPECT_TRUE(context.isBoldEnabled);

  // The modal and the frontmost flag are tried one at a time, with the modal reset in between, so
  // each is shown to disable the context by itself.
  inputs.isShowingDesktopHomeModal = true;
  EXPECT_FALSE(makeDesktopCommandContext(inputs, standInGroups(), page, std::nullopt).isEnabled);
  inputs.isShowingDesktopHomeModal = false;
  inputs.isBrowserContentFrontmost = false; // a panel is up
  EXPECT_FALSE(makeDesktopCommandContext(inputs, standInGroups(), page, std::nullopt).isEnabled);
}

} // namespace
