#pragma once
// What the script manager shows and where the user is in it: the window's
// inputs (scripts, selection, site, an address to install from), the
// manager's own view state (screen, selected script, candidate, editor draft,
// messages, pending uninstall) and every move between its screens. It stores
// nothing itself: changes to scripts go out through the window's actions, and
// the window hands new inputs back. No GTK: the view draws from it.
#include <sigc++/signal.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/URL.h"
#include "runtime/LifetimeToken.h"
#include "userscripts/UserScriptDownloadError.h"
#include "userscripts/UserScriptFileImport.h"
#include "userscripts/UserScriptState.h"

enum class ScriptsScreen { manager, addMethod, detail, editor, source, installing };

// What confirming a candidate does to the installed scripts.
enum class ScriptInstallAction { install, update, reinstall };
std::string_view labelKey(ScriptInstallAction action);

struct TalvoScriptsInputs {
  // For a site, only the scripts that can run there.
  std::vector<UserScriptRecord> scripts;
  UserScriptSelection selection;
  // None: all sites.
  std::optional<UserScriptScope> scope;
  // Fetched once when the manager is shown.
  std::optional<foundation::URL> initialInstallURL;

  bool operator==(const TalvoScriptsInputs&) const = default;
};

// What the manager asks of the window, for the scope the window shows.
class TalvoScriptsOwner {
public:
  using DownloadResult = std::expected<UserScriptRecord, UserScriptDownloadError>;

  virtual void setEnabled(const std::string& id, bool enabled) = 0;
  virtual void resetDomainOverride() = 0;
  virtual void install(const UserScriptRecord& record) = 0;
  virtual void save(const UserScriptRecord& record) = 0;
  virtual void remove(const std::string& id) = 0;
  // Fetches and reads the script at the address; installs nothing.
  virtual void download(const foundation::URL& address, std::function<void(DownloadResult)> done) = 0;
  virtual void openURL(const foundation::URL& url) = 0;
  virtual void dismiss() = 0;

protected:
  ~TalvoScriptsOwner() = default;
};

struct TalvoScriptsViewState {
  ScriptsScreen screen = ScriptsScreen::manager;
  std::optional<std::string> selectedScriptID;
  std::optional<UserScriptRecord> installCandidate;
  // Where the candidate was fetched from; none for a file.
  std::optional<foundation::URL> candidateAddress;
  std::string editorDraft;
  std::string editorOpening; // the text the editor opened with
  bool isImportingFile = false;
  std::optional<std::string> loadingMessage;
  std::optional<std::string> errorMessage;
  std::optional<UserScriptRecord> deleteCandidate;
  bool didStartInitialInstall = false;

  bool operator==(const TalvoScriptsViewState&) const = default;
};

// The text every new script starts from (257 bytes).
extern const std::string_view newUserScriptTemplate;

class TalvoScriptsSheet {
public:
  // The window outlives the manager.
  TalvoScriptsSheet(TalvoScriptsInputs inputs, TalvoScriptsOwner& actions);
  ~TalvoScriptsSheet();
  TalvoScriptsSheet(const TalvoScriptsSheet&) = delete;
  TalvoScriptsSheet& operator=(const TalvoScriptsSheet&) = delete;

  const TalvoScriptsInputs& inputs() const { return inputs_; }
  const TalvoScriptsViewState& state() const { return state_; }
  // New inputs from the window; the view state stays.
  void update(TalvoScriptsInputs inputs);

  // --- Derived values ---------------------------------------------------------
  // The candidate, else the selected installed script, else none.
  std::optional<UserScriptRecord> displayedScript() const;
  // The record the editor's text would save; none for blank text.
  const std::optional<UserScriptRecord>& editorDraftRecord() const { return draftRecord; }
  ScriptInstallAction installAction() const;
  std::string screenTitle() const;
  bool isEnabledHere(const std::string& id) const { return inputs_.selection.enabledScriptIDs.contains(id); }
  // The candidate came over plain http: the preview warns before installing.
  bool isCandidateInsecure() const;
  // "1.0.0 · On" (and " · This site" in a site's manager).
  std::string statusText(const UserScriptRecord& record) const;

  // --- Moves --------------------------------------------------------------------
  void navigate(ScriptsScreen screen);
  // The header's close button and Escape (in the editor only while the text is as it opened).
  void closeOrGoBack();
  // The editor's text differs from the text it opened with.
  bool hasEditedDraft() const { return state_.editorDraft != state_.editorOpening; }
  void showAddMethod();
  void openDetail(const std::string& id);
  void toggleScript(const std::string& id);
  // The site follows the global switches again (nothing for all sites).
  void resetDomainOverride();
  void startNewScript();
  void chooseScriptFile();
  void fileChooserClosed();
  // Reads the file off the main loop; the candidate or the failure follows.
  void importScriptFile(const std::filesystem::path& path);
  void installScript(const foundation::URL& address);
  void startInitialInstallIfNeeded();
  void editDisplayedScript();
  void checkForUpdates();
  void requestUninstall();
  void cancelUninstall();
  void confirmUninstall();
  void confirmInstall();
  void setEditorDraft(std::string text);
  void saveEditorDraft();
  // Opens the address in the browser, then closes the manager.
  void openAndDismiss(const foundation::URL& address);

  // The view state or the inputs changed: draw again.
  sigc::signal<void()> changed;
  // Only the editor's text changed (the editor keeps its own widgets).
  sigc::signal<void()> draftChanged;

private:
  void change(const std::function<void(TalvoScriptsViewState&)>& edit);
  void rebuildDraftRecord();
  void scriptFileRead(const std::filesystem::path& path, const std::expected<std::string, UserScriptFileError>& text);
  // The end of an installation from an address: the candidate, or why not.
  void downloaded(const foundation::URL& address, const TalvoScriptsOwner::DownloadResult& result);
  const UserScriptRecord* installedByID(const std::optional<std::string>& id) const;

  TalvoScriptsInputs inputs_;
  TalvoScriptsOwner& actions;
  TalvoScriptsViewState state_;
  std::optional<UserScriptRecord> draftRecord;
  runtime::LifetimeToken lifetime;
};
