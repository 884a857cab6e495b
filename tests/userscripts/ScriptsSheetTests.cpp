// The script manager's moves, install choice, editor draft and file import,
// with the window's actions recorded.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "UserScriptTestValues.h"
#include "language/AppLanguage.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"
#include "userscripts/TalvoScriptsSheet.h"
#include "userscripts/UserScriptSizeText.h"

namespace {

// value() throws when the text is no address, so a mistyped literal fails its test at once.
foundation::URL url(const std::string& text) { return foundation::URL::parse(text).value(); }

// Just name and version vary. The namespace is fixed, so two records made with the same name count
// as copies of one script when the sheet chooses between install, update and reinstall.
std::string scriptText(const std::string& name, const std::string& version = "1.0.0") {
  return "// ==UserScript==\n// @name " + name + "\n// @namespace test\n// @version " + version +
         "\n// @match *://example.org/*\n// ==/UserScript==\nrun();";
}

UserScriptRecord installed(const std::string& name, const std::string& version = "1.0.0") {
  auto record = UserScriptRecord::fromSource(scriptText(name, version), "script.source.manual").value();
  record.isEnabled = true;
  return record;
}

// The window's side: what the manager asked for, and a download answered by the test.
struct Window : TalvoScriptsOwner {
  std::vector<std::string> calls;
  std::vector<UserScriptRecord> installedRecords;
  std::vector<UserScriptRecord> savedRecords;
  std::vector<std::pair<foundation::URL, std::function<void(DownloadResult)>>> downloads;

  void setEnabled(const std::string& id, bool on) override {
    calls.push_back("setEnabled " + id + (on ? " on" : " off"));
  }
  void resetDomainOverride() override { calls.push_back("reset"); }
  void install(const UserScriptRecord& r) override { installedRecords.push_back(r); }
  void save(const UserScriptRecord& r) override { savedRecords.push_back(r); }
  void remove(const std::string& id) override { calls.push_back("remove " + id); }
  void download(const foundation::URL& address, std::function<void(DownloadResult)> done) override {
    // The callback is kept and not run, so the test decides when the download ends and can do
    // other things while it is pending.
    downloads.emplace_back(address, std::move(done));
  }
  void openURL(const foundation::URL& address) override { calls.push_back("open " + address.string()); }
  void dismiss() override { calls.push_back("dismiss"); }
};

// The defaults describe a manager opened for all sites, with nothing enabled and no address to
// install. A scope makes it a sheet for one site.
TalvoScriptsInputs inputs(std::vector<UserScriptRecord> scripts, std::set<std::string> enabled = {},
                          bool differs = false, std::optional<UserScriptScope> scope = std::nullopt,
                          std::optional<foundation::URL> address = std::nullopt) {
  TalvoScriptsInputs made;
  made.scripts = std::move(scripts);
  made.selection.enabledScriptIDs = std::move(enabled);
  made.selection.differsFromGlobal = differs;
  made.scope = std::move(scope);
  made.initialInstallURL = std::move(address);
  return made;
}

} // namespace

TEST(ScriptsSheet, TemplateIsTheFixedNewScript) {
  // The exact length catches any edit to the template, including one in parts the field checks
  // below do not cover.
  EXPECT_EQ(newUserScriptTemplate.size(), 257u);
  const auto record = UserScriptRecord::fromSource(newUserScriptTemplate, "script.source.manual").value();
  EXPECT_EQ(record.name, "New Script");
  EXPECT_EQ(record.description, "Describe what this script does");
  EXPECT_EQ(record.matchRules, std::vector<std::string>{"*://*/*"});
  EXPECT_EQ(record.grants, std::vector<std::string>{"none"});
}

TEST(ScriptsSheet, CloseGoesBackOneScreenAndTheListCloses) {
  Window window;
  TalvoScriptsSheet sheet(inputs({installed("A")}), window);
  // The record was moved into the sheet, so its id is read back from there.
  const auto id = sheet.inputs().scripts.front().id;
  sheet.showAddMethod();
  sheet.closeOrGoBack();
  EXPECT_EQ(sheet.state().screen, ScriptsScreen::manager);
  sheet.startNewScript();
  sheet.closeOrGoBack(); // a new script's editor returns to the list
  EXPECT_EQ(sheet.state().screen, ScriptsScreen::manager);
  sheet.openDetail(id);
  sheet.editDisplayedScript();
  // Editing an installed script starts from its stored code, not from the new-script template.
  EXPECT_EQ(sheet.state().editorDraft, sheet.inputs().scripts.front().code);
  sheet.closeOrGoBack(); // an installed script's editor returns to its detail
  EXPECT_EQ(sheet.state().screen, ScriptsScreen::detail);
  sheet.closeOrGoBack();
  EXPECT_EQ(sheet.state().screen, ScriptsScreen::manager);
  // Every step so far moved within the sheet; just the close from the list itself reaches the
  // window.
  EXPECT_TRUE(window.calls.empty());
  sheet.closeOrGoBack();
  EXPECT_EQ(window.calls, std::vector<std::string>{"dismiss"});
}

TEST(ScriptsSheet, InstallChoiceComparesVersionsAsText) {
  struct Case {
    std::string installedVersion;
    std::string offeredName;
    std::string offeredVersion;
    ScriptInstallAction expected;
  };
  // Versions are only tested for equality: "1.0" against "1.0.0" is an update, and so is going
  // from 2.0 down to 1.0. A different name with a different id is a fresh install.
  const std::vector<Case> cases = {
      {"1.0.0", "A", "1.0.0", ScriptInstallAction::reinstall},
      {"1.0.0", "A", "1.0", ScriptInstallAction::update},
      {"2.0", "A", "1.0", ScriptInstallAction::update},
      {"1.0.0", "B", "1.0.0", ScriptInstallAction::install},
  };
  for (const auto& c : cases) {
    Window window;
    TalvoScriptsSheet sheet(
        inputs({installed("A", c.installedVersion)}, {}, false, std::nullopt, url("https://s.test/a.user.js")), window);
    sheet.startInitialInstallIfNeeded();
    ASSERT_EQ(window.downloads.size(), 1u);
    auto offered = installed(c.offeredName, c.offeredVersion);
    window.downloads.front().second(offered);
    EXPECT_EQ(sheet.installAction(), c.expected) << c.offeredName << " " << c.offeredVersion;
    EXPECT_EQ(sheet.state().screen, ScriptsScreen::detail);
  }
  // The same id matches whatever the name says.
  Window window;
  TalvoScriptsSheet sheet(inputs({installed("A")}), window);
  auto renamed = installed("Renamed", "3");
  // The offered name no longer matches, so the shared id alone must turn this into an update.
  renamed.id = sheet.inputs().scripts.front().id;
  sheet.installScript(url("https://s.test/a.user.js"));
  window.downloads.front().second(renamed);
  EXPECT_EQ(sheet.installAction(), ScriptInstallAction::update);
}

TEST(ScriptsSheet, AnAddressIsFetchedOncePerPresentationAndInstalledOnlyOnConfirm) {
  Window window;
  TalvoScriptsSheet sheet(inputs({}, {}, false, std::nullopt, url("http://s.test/a.user.js")), window);
  sheet.startInitialInstallIfNeeded();
  EXPECT_EQ(sheet.state().screen, ScriptsScreen::installing);
  EXPECT_EQ(sheet.state().loadingMessage, AppLanguage::localized("script.parsing"));
  // Leaving while it runs: the answer still brings the preview.
  sheet.closeOrGoBack();
  // The second call must not fetch again, even though the first download is still pending and its
  // screen was left.
  sheet.startInitialInstallIfNeeded();
  ASSERT_EQ(window.downloads.size(), 1u);
  // The late answer opens the preview from the list, but nothing is installed until
  // confirmInstall().
  window.downloads.front().second(installed("Fetched"));
  EXPECT_EQ(sheet.state().screen, ScriptsScreen::detail);
  EXPECT_TRUE(sheet.isCandidateInsecure()); // plain http
  EXPECT_TRUE(window.installedRecords.empty());
  sheet.confirmInstall();
  ASSERT_EQ(window.installedRecords.size(), 1u);
  EXPECT_EQ(window.installedRecords.front().name, "Fetched");
  EXPECT_EQ(sheet.state().screen, ScriptsScreen::manager);
  // Confirming hands the record to the window, returns to the list with the new script selected
  // and clears the candidate, so a second confirm would have nothing left to offer.
  EXPECT_EQ(sheet.state().selectedScriptID, window.installedRecords.front().id);
  EXPECT_FALSE(sheet.state().installCandidate);

  // A failure stays on the installing screen with the error's text; nothing is offered.
  sheet.installScript(url("https://s.test/b.user.js"));
  // Earlier downloads stay in the list, so the newest one is at the back.
  window.downloads.back().second(std::unexpected(UserScriptDownloadError::timedOut));
  EXPECT_EQ(sheet.state().screen, ScriptsScreen::installing);
  EXPECT_FALSE(sheet.state().loadingMessage);
  // The error's own text is localized first and then placed inside the general failure message.
  EXPECT_EQ(sheet.state().errorMessage,
            AppLanguage::localized("script.parseFailed", AppLanguage::localized("script.download.timedOut")));
  EXPECT_EQ(window.installedRecords.size(), 1u);
  // A secure address carries no warning.
  sheet.installScript(url("https://s.test/c.user.js"));
  window.downloads.back().second(installed("Secure"));
  EXPECT_FALSE(sheet.isCandidateInsecure());
}

TEST(ScriptsSheet, EditorSavesOnlyTextAndKeepsTheEditedScriptsIdentity) {
  Window window;
  TalvoScriptsSheet sheet(inputs({installed("A")}), window);
  const auto id = sheet.inputs().scripts.front().id;
  int draftChanges = 0;
  // Connected before the editor opens, so the count below also shows whether loading the installed
  // code signals a change.
  sheet.draftChanged.connect([&] { ++draftChanges; });
  sheet.openDetail(id);
  sheet.editDisplayedScript();
  // A draft of nothing but white space gives no record, and saving it does nothing: the window
  // gets no call and the editor stays open, so the user does not lose their place.
  for (const std::string blank : {"", "  \n\t\n "}) {
    sheet.setEditorDraft(blank);
    EXPECT_FALSE(sheet.editorDraftRecord()) << '"' << blank << '"';
    sheet.saveEditorDraft();
    EXPECT_TRUE(window.savedRecords.empty());
    EXPECT_EQ(sheet.state().screen, ScriptsScreen::editor);
  }
  sheet.setEditorDraft(scriptText("Renamed in the block"));
  // Two blank drafts and this one make three; filling the editor with the installed code did not
  // signal.
  EXPECT_EQ(draftChanges, 3);
  ASSERT_TRUE(sheet.editorDraftRecord());
  EXPECT_EQ(sheet.editorDraftRecord()->name, "Renamed in the block");
  sheet.saveEditorDraft();
  ASSERT_EQ(window.savedRecords.size(), 1u);
  // The id comes from the script being edited, not from the new name. Without that, a rename in
  // the metadata block would save a second script beside the old one.
  EXPECT_EQ(window.savedRecords.front().id, id);
  EXPECT_EQ(window.savedRecords.front().source, "script.source.manual");
  EXPECT_EQ(sheet.state().screen, ScriptsScreen::manager);
  EXPECT_EQ(sheet.state().selectedScriptID, id);
}

TEST(ScriptsSheet, UninstallAsksFirst) {
  Window window;
  TalvoScriptsSheet sheet(inputs({installed("A")}), window);
  const auto id = sheet.inputs().scripts.front().id;
  sheet.openDetail(id);
  sheet.requestUninstall();
  ASSERT_TRUE(sheet.state().deleteCandidate);
  // Cancelling leaves the detail open and the window untouched; the request only sets the
  // candidate.
  sheet.cancelUninstall();
  EXPECT_EQ(sheet.state().screen, ScriptsScreen::detail);
  EXPECT_TRUE(window.calls.empty());
  sheet.requestUninstall();
  sheet.confirmUninstall();
  EXPECT_EQ(window.calls, std::vector<std::string>{"remove " + id});
  EXPECT_EQ(sheet.state().screen, ScriptsScreen::manager);
  EXPECT_FALSE(sheet.state().selectedScriptID);

  // Removed in another window while its detail shows: nothing to show, nothing to edit.
  sheet.openDetail(id);
  sheet.update(inputs({}));
  EXPECT_FALSE(sheet.displayedScript());
  sheet.editDisplayedScript();
  // With no script to show, editing is ignored, so the editor cannot open on an empty or stale
  // draft.
  EXPECT_EQ(sheet.state().screen, ScriptsScreen::detail);
}

TEST(ScriptsSheet, SiteSwitchesAndStatusFollowTheSelection) {
  Window window;
  auto a = installed("A");
  // A toggle asks for the opposite of what the selection says: the id is in the enabled set here,
  // so the request is "off".
  TalvoScriptsSheet global(inputs({a}, {a.id}), window);
  EXPECT_EQ(global.statusText(a), "1.0.0 \u00B7 " + AppLanguage::localized("script.enabled"));
  global.resetDomainOverride(); // nothing to reset for all sites
  global.toggleScript(a.id);
  // The record's own isEnabled is still true, but the site's selection does not contain the id, so
  // the status reads disabled and the toggle asks for "on". The extra domain label appears because
  // the selection differs from the global one.
  TalvoScriptsSheet site(inputs({a}, {}, true, userscripttest::scope("example.org")), window);
  EXPECT_EQ(site.statusText(a), "1.0.0 \u00B7 " + AppLanguage::localized("script.disabled") + " \u00B7 " +
                                    AppLanguage::localized("script.currentDomainShort"));
  site.toggleScript(a.id);
  site.resetDomainOverride();
  // A single "reset" is expected, the one from the site's sheet; the call on the global sheet left
  // no trace.
  EXPECT_EQ(window.calls,
            (std::vector<std::string>{"setEnabled " + a.id + " off", "setEnabled " + a.id + " on", "reset"}));
}

TEST(ScriptsSheet, ChosenFilesAreCheckedBeforeTheyAreRead) {
  testsupport::TempFolder folder;
  const auto good = scriptText("From file");
  // The line break and the two slashes take 3 bytes, so the file comes to exactly the requested
  // size while the filler stays inside a comment.
  auto padded = [&](std::size_t size) { return good + "\n//" + std::string(size - good.size() - 3, 'x'); };
  // A file of exactly the maximum size is accepted; one byte more is refused.
  const auto limit = folder.write("limit.user.js", padded(UserScriptFileImport::maximumBytes));
  const auto over = folder.write("over.user.js", padded(UserScriptFileImport::maximumBytes + 1));
  constexpr char utf16Bytes[] = "\xFF\xFE/\0/\0 \0@\0n\0a\0m\0e\0 \0X\0";
  // The text holds zero bytes, so its length must be given; built from the bare pointer, the
  // string would stop at the first one. The minus one leaves out the literal's own terminator.
  const auto utf16 = folder.write("utf16.js", std::string(utf16Bytes, sizeof utf16Bytes - 1));
  const auto nameless = folder.write("nameless.js", "// ==UserScript==\n// @name   \n// ==/UserScript==\nrun();");
  const auto bare = folder.write("bare.js", "run();");
  const auto directory = folder.path() / "folder.js";
  std::filesystem::create_directory(directory);
  const auto fifo = folder.path() / "x.js";
  // Nobody writes to this pipe, so an ordinary blocking open for reading would wait forever. It
  // has to be refused by its file type before that, and its .js name must not be enough to let it
  // through.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto missing = folder.path() / "missing.js";

  const auto refused =
      AppLanguage::localized("script.fileFailed", AppLanguage::localized("script.download.cannotParseResponse"));
  // Whatever exists but is no readable script gets the same refusal. Only the missing file has a
  // text of its own, because there the reading itself failed.
  const std::vector<std::pair<std::filesystem::path, std::optional<std::string>>> cases = {
      {limit, std::nullopt},
      {over, refused},
      {utf16, refused},
      {nameless, refused},
      {bare, refused},
      {directory, refused},
      {fifo, refused},
      {missing, AppLanguage::localized("script.fileFailed", AppLanguage::localized("script.file.unreadable"))},
  };
  for (const auto& [path, error] : cases) {
    Window window;
    TalvoScriptsSheet sheet(inputs({}), window);
    sheet.showAddMethod();
    sheet.chooseScriptFile();
    sheet.importScriptFile(path);
    // Already false when the call returns, before the worker's answer has arrived.
    EXPECT_FALSE(sheet.state().isImportingFile);
    // The file is read on a worker; the answer comes back through the main loop.
    TALVO_WAIT_UNTIL(sheet.state().screen != ScriptsScreen::addMethod);
    // A failure ends on the installing screen with its message and no candidate. A good file ends
    // on the preview, switched on and marked as coming from a file, and still waits for a confirm.
    if (error) {
      EXPECT_EQ(sheet.state().screen, ScriptsScreen::installing) << path;
      EXPECT_EQ(sheet.state().errorMessage, *error) << path;
      EXPECT_FALSE(sheet.state().installCandidate) << path;
    } else {
      EXPECT_EQ(sheet.state().screen, ScriptsScreen::detail) << path;
      ASSERT_TRUE(sheet.state().installCandidate) << path;
      EXPECT_TRUE(sheet.state().installCandidate->isEnabled);
      EXPECT_EQ(sheet.state().installCandidate->source, "script.source.file");
    }
    EXPECT_TRUE(window.installedRecords.empty()) << path;
  }

  // Another copy of an installed script takes its identity and its switch.
  auto off = installed("From file");
  // Switched off beforehand, since a newly imported script comes in switched on and the copied
  // state would not show otherwise.
  off.isEnabled = false;
  Window window;
  TalvoScriptsSheet sheet(inputs({off}), window);
  sheet.importScriptFile(folder.write("copy.js", scriptText("From file", "2")));
  TALVO_WAIT_UNTIL(sheet.state().installCandidate.has_value());
  EXPECT_EQ(sheet.state().installCandidate->id, off.id);
  EXPECT_FALSE(sheet.state().installCandidate->isEnabled);
  // Version "2" differs from the installed "1.0.0", so the choice is update and not reinstall.
  EXPECT_EQ(sheet.installAction(), ScriptInstallAction::update);
}

TEST(ScriptsSheet, SizeTextUsesDecimalUnitsInTheGivenLanguage) {
  // Below 1000 the plain byte count is shown. Above it the units are powers of 1000, so 2000 bytes
  // are exactly 2 kB and 1,500,000 are 1.5 MB.
  EXPECT_EQ(userScriptSizeText(257, "en"), "257 bytes");
  EXPECT_EQ(userScriptSizeText(2'000, "en"), "2 kB");
  EXPECT_EQ(userScriptSizeText(1'500'000, "en"), "1.5 MB");
  // The decimal mark follows the language passed in, so the same size reads 1,5 in German.
  EXPECT_EQ(userScriptSizeText(1'500'000, "de"), "1,5 MB");
}
