// Saving a page as a desktop shortcut: the Link file written and read back
// strictly, its name, and the sheet's buttons and notices through its widgets.
#include <gtest/gtest.h>

#include <filesystem>

#include "../app/Shortcuts.h"
#include "home/addhome/TalvoAddHomeView.h"
#include "home/addhome/TalvoDesktopWebShortcutDocument.h"
#include "language/AppLanguage.h"
#include "runtime/FileStorage.h"
#include "support/ClipboardText.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

using testsupport::namedButton;
using testsupport::namedWidget;

namespace {

namespace fs = std::filesystem;

foundation::URL url(const char* text) { return *foundation::URL::parse(text); }

TEST(DesktopWebShortcutDocument, WritesALinkEntryAndReadsOnlyUsableOnes) {
  const TalvoDesktopWebShortcutDocument document{url("https://example.com/a%20b?q=1&r=x#part"), "A; B = C\nD"};
  const auto text = document.contents();
  EXPECT_NE(text.find("[Desktop Entry]"), std::string::npos);
  EXPECT_NE(text.find("Type=Link"), std::string::npos);
  EXPECT_EQ(TalvoDesktopWebShortcutDocument::read(text), document);

  const std::pair<const char*, std::optional<DesktopWebShortcutReadError>> files[] = {
      {"[Desktop Entry]\nType=Link\nURL=https://a.example/\nComment=extra\n", std::nullopt},
      {"[Desktop Entry]\nType=Link\nurl=https://a.example/\n", DesktopWebShortcutReadError::corruptFile},
      {"[Desktop Entry]\nType=Link\nURL=\n", DesktopWebShortcutReadError::corruptFile},
      {"[Desktop Entry]\nType=Link\nURL=not a url\n", DesktopWebShortcutReadError::corruptFile},
      {"[Desktop Entry]\nType=Application\nURL=https://a.example/\n", DesktopWebShortcutReadError::corruptFile},
      {"[Other]\nType=Link\nURL=https://a.example/\n", DesktopWebShortcutReadError::corruptFile},
      {"URL=https://a.example/\n", DesktopWebShortcutReadError::unreadable},
      {"", DesktopWebShortcutReadError::corruptFile},
  };
  for (const auto& [bytes, error] : files) {
    const auto read = TalvoDesktopWebShortcutDocument::read(bytes);
    if (error) {
      ASSERT_FALSE(read) << bytes;
      EXPECT_EQ(read.error(), *error) << bytes;
    } else {
      EXPECT_TRUE(read) << bytes;
    }
  }
}

TEST(DesktopWebShortcutDocument, NamesAndAddressesAreMadeSafe) {
  // Named strings passed by reference: moving long temporaries trips GCC 12's bounds warning.
  auto expectName = [](const std::string& title, const std::string& expected) {
    EXPECT_EQ(shortcutFileName(title), expected) << title;
  };
  expectName("News / Today: \\ Live", "News - Today- - Live.desktop");
  expectName("  padded  ", "padded.desktop");
  expectName(" \t\n", "Website.desktop");
  expectName("///", "---.desktop");
  expectName("中文标题", "中文标题.desktop");
  const std::string longTitle(150, 'x');
  std::string longName(100, 'x');
  longName += ".desktop";
  expectName(longTitle, longName);
  // Characters, not bytes: a cut never splits one.
  std::string accented(99, 'y');
  accented += "\u00e9\u00e9";
  std::string accentedName(99, 'y');
  accentedName += "\u00e9.desktop";
  expectName(accented, accentedName);
  EXPECT_EQ(shortcutDocumentURL(url("https://user:secret@example.com:8080/p?q#f")).string(),
            "https://example.com:8080/p?q#f");
  EXPECT_EQ(shortcutDocumentURL(url("https://example.com/a@b")).string(), "https://example.com/a@b");
}

struct Fakes {
  std::vector<foundation::URL> opened;
  std::function<void(bool)> openCompletion;
  std::optional<std::filesystem::path> chosenPath;
  std::vector<std::string> offeredNames;
  int dismissed = 0;

  TalvoAddHomeActions actions() {
    return TalvoAddHomeActions{
        .openInBrowser =
            [this](const foundation::URL& u, std::function<void(bool)> done) {
              opened.push_back(u);
              openCompletion = std::move(done);
            },
        .chooseFile =
            [this](const std::string& name, std::function<void(std::optional<fs::path>)> done) {
              offeredNames.push_back(name);
              done(chosenPath);
            },
        .loadFavicon = {},
        .dismiss = [this] { ++dismissed; },
    };
  }
};

TEST(AddHomeView, SavesCopiesAndOpensWithItsNotices) {
  testsupport::TempFolder folder;
  Fakes fakes;
  const TalvoAddHomeRequest request{foundation::UUID::random(), "Tools: A/B", url("https://me:pw@www.example.com/x")};
  TalvoAddHomeView view(request, fakes.actions());
  Gtk::Window window;
  window.set_child(view);
  window.present();
  EXPECT_EQ(namedWidget<Gtk::Label>(view, "addHome.address").get_text(), "https://www.example.com/x");
  EXPECT_EQ(addHomeMonogram(request), "W");

  // Cancel shows nothing.
  click(namedButton(view, "addHome.saveShortcut"));
  EXPECT_EQ(fakes.offeredNames, std::vector<std::string>{"Tools- A-B.desktop"});
  EXPECT_EQ(view.noticeKey(), "");
  EXPECT_FALSE(view.isShowingSaveError());

  fakes.chosenPath = folder.path() / "Tools";
  click(namedButton(view, "addHome.saveShortcut"));
  const auto written = runtime::readWholeFile(folder.path() / "Tools.desktop");
  ASSERT_TRUE(written);
  const auto document = TalvoDesktopWebShortcutDocument::read(*written);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->url.string(), "https://www.example.com/x");
  EXPECT_EQ(view.noticeKey(), "desktop.shortcut.saved");

  // A folder that cannot be written: the alert, and it goes with Done.
  fs::create_directory(folder.path() / "blocked.desktop");
  fakes.chosenPath = folder.path() / "blocked.desktop";
  click(namedButton(view, "addHome.saveShortcut"));
  EXPECT_TRUE(view.isShowingSaveError());
  click(namedButton(view, "addHome.saveFailed.done"));
  EXPECT_FALSE(view.isShowingSaveError());

  click(namedButton(view, "addHome.copyURL"));
  // The saved notice outranks the copied one until it goes (checked before
  // the clipboard read runs the main loop, which may outlast the notice).
  EXPECT_EQ(view.noticeKey(), "desktop.shortcut.saved");
  EXPECT_EQ(testsupport::clipboardText(view), "https://www.example.com/x");
  TALVO_WAIT_UNTIL(view.noticeKey() == "");

  click(view.openButton());
  ASSERT_EQ(fakes.opened.size(), 1u);
  EXPECT_FALSE(view.openButton().get_sensitive());
  fakes.openCompletion(false);
  EXPECT_EQ(view.noticeKey(), "addHome.openFailed");
  EXPECT_EQ(fakes.dismissed, 0);
  click(namedButton(view, "addHome.copyURL"));
  EXPECT_EQ(view.noticeKey(), "addHome.copied");
  click(view.openButton());
  fakes.openCompletion(true);
  EXPECT_EQ(fakes.dismissed, 1);
  EXPECT_TRUE(activateShortcut(view, "Escape"));
  EXPECT_EQ(fakes.dismissed, 2);
  window.unset_child();
}

TEST(AddHomeView, OnlyWebPagesCanBeSaved) {
  Fakes fakes;
  for (const auto& [address, savable] : {std::pair{"HTTPS://A.example/", true}, std::pair{"http://a.example/", true},
                                         std::pair{"file:///tmp/a.html", false}, std::pair{"about:blank", false}}) {
    TalvoAddHomeView view({foundation::UUID::random(), "", url(address)}, fakes.actions());
    EXPECT_EQ(namedButton(view, "addHome.saveShortcut").get_sensitive(), savable) << address;
  }
  EXPECT_EQ(addHomeMonogram({foundation::UUID::random(), "über", url("file:///tmp/a")}), "Ü");
  EXPECT_EQ(addHomeMonogram({foundation::UUID::random(), "", url("file:///tmp/a")}), "");
}

} // namespace
