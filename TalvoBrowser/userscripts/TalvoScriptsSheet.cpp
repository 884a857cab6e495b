/*
 * Keeps the script manager's view state and turns each user action into a new state, a request to
 * the owner, or both. Moves go through change(), which edits a copy and emits only when something
 * differs; typing in the editor has its own shorter path. Scripts themselves are never altered
 * here: a request goes to the owner, and the result shows once update() brings new inputs. Files
 * and downloads both end as an install candidate on the detail screen, where confirming installs
 * it. The draft record is derived from the draft, the selection and the installed scripts, and is
 * rebuilt before listeners are told.
 */
#include "userscripts/TalvoScriptsSheet.h"

#include "runtime/BackgroundWork.h"

#include <algorithm>

#include "language/AppLanguage.h"

const std::string_view newUserScriptTemplate = "// ==UserScript==\n"
                                               "// @name         New Script\n"
                                               "// @description  Describe what this script does\n"
                                               "// @version      1.0.0\n"
                                               "// @run-at       document-end\n"
                                               "// @match        *://*/*\n"
                                               "// @grant        none\n"
                                               "// ==/UserScript==\n"
                                               "(() => {\n"
                                               "  console.log(\"Hello Talvo\");\n"
                                               "})();";

namespace {

// Origin handed over for every record built from the editor's text, also when that text edits an
// installed script.
constexpr const char* manualOrigin = "script.source.manual";
constexpr const char* statusSeparator = " \u00B7 ";

} // namespace

std::string_view labelKey(ScriptInstallAction action) {
  switch (action) {
  case ScriptInstallAction::install: return "script.installAction";
  case ScriptInstallAction::update: return "script.updateAction";
  case ScriptInstallAction::reinstall: return "script.reinstallAction";
  }
  // Reached only by a value outside the enumerators, since the switch returns for each of them.
  return "script.installAction";
}

TalvoScriptsSheet::TalvoScriptsSheet(TalvoScriptsInputs inputs, TalvoScriptsOwner& actions)
    : inputs_(std::move(inputs)), actions(actions) {}

// Ends the token before any member is destroyed, so a download that answers later finds it no
// longer alive and leaves the sheet alone.
TalvoScriptsSheet::~TalvoScriptsSheet() { lifetime.end(); }

void TalvoScriptsSheet::update(TalvoScriptsInputs inputs) {
  // Equal inputs cause no redraw, so the window may hand over the same values repeatedly.
  if (inputs == inputs_) return;
  inputs_ = std::move(inputs);
  // The draft builds on the stored script it edits, which may have changed.
  rebuildDraftRecord();
  changed.emit();
}

// Runs the edit once on a copy, so an edit may move values out of its captures. The signal comes
// last, when state and draft record already agree, so a listener can read both or start another
// move.
void TalvoScriptsSheet::change(const std::function<void(TalvoScriptsViewState&)>& edit) {
  auto next = state_;
  edit(next);
  if (next == state_) return;
  // These are the two view-state fields the draft record is built from. The selection counts
  // because it decides which stored script the draft builds on.
  const bool draftMoved = next.editorDraft != state_.editorDraft || next.selectedScriptID != state_.selectedScriptID;
  state_ = std::move(next);
  if (draftMoved) rebuildDraftRecord();
  changed.emit();
}

// The pointer leads into inputs_.scripts and is good only until update() replaces the inputs. Null
// means no id was given or no listed script has it.
const UserScriptRecord* TalvoScriptsSheet::installedByID(const std::optional<std::string>& id) const {
  if (!id) return nullptr;
  const auto it = std::find_if(inputs_.scripts.begin(), inputs_.scripts.end(),
                               [&](const UserScriptRecord& record) { return record.id == *id; });
  return it == inputs_.scripts.end() ? nullptr : &*it;
}

void TalvoScriptsSheet::rebuildDraftRecord() {
  draftRecord = UserScriptRecord::fromSource(state_.editorDraft, manualOrigin, installedByID(state_.selectedScriptID));
}

std::optional<UserScriptRecord> TalvoScriptsSheet::displayedScript() const {
  // The candidate wins even when the selected id belongs to an installed script, as it does while
  // an update is previewed. Moves that should show the installed script must therefore clear the
  // candidate.
  if (state_.installCandidate) return state_.installCandidate;
  if (const auto* record = installedByID(state_.selectedScriptID)) return *record;
  return std::nullopt;
}

ScriptInstallAction TalvoScriptsSheet::installAction() const {
  if (!state_.installCandidate) return ScriptInstallAction::install;
  // A temporary state is filled with the listed scripts so that installedScript does the matching.
  // With 1.2.0 installed, a 1.1.0 candidate counts as an update and a 1.2.0 one as a reinstall.
  UserScriptState installed;
  installed.scripts = inputs_.scripts;
  const auto same = installed.installedScript(*state_.installCandidate);
  if (!same) return ScriptInstallAction::install;
  // Versions are compared as whole texts, never ordered.
  return same->version == state_.installCandidate->version ? ScriptInstallAction::reinstall
                                                           : ScriptInstallAction::update;
}

std::string TalvoScriptsSheet::screenTitle() const {
  switch (state_.screen) {
  case ScriptsScreen::manager: return AppLanguage::localized("script.manager");
  case ScriptsScreen::addMethod: return AppLanguage::localized("script.userScripts");
  case ScriptsScreen::detail:
    if (!state_.installCandidate) return AppLanguage::localized("script.info");
    return AppLanguage::localized("script.installTitleFormat", AppLanguage::localized(labelKey(installAction())));
  case ScriptsScreen::editor: return AppLanguage::localized("script.editor");
  case ScriptsScreen::source: return AppLanguage::localized("script.sourceCode");
  case ScriptsScreen::installing: return AppLanguage::localized("script.installing");
  }
  return {};
}

bool TalvoScriptsSheet::isCandidateInsecure() const {
  // A candidate read from a file has no address and so never counts as insecure.
  if (!state_.installCandidate || !state_.candidateAddress) return false;
  return state_.candidateAddress->lowercasedScheme() == "http";
}

std::string TalvoScriptsSheet::statusText(const UserScriptRecord& record) const {
  std::string text = record.version + statusSeparator +
                     AppLanguage::localized(isEnabledHere(record.id) ? "script.enabled" : "script.disabled");
  if (inputs_.scope) text += statusSeparator + AppLanguage::localized("script.currentDomainShort");
  return text;
}

void TalvoScriptsSheet::navigate(ScriptsScreen screen) {
  change([&](TalvoScriptsViewState& s) { s.screen = screen; });
}

// Goes one step back from the current screen; only the manager screen closes the window. The
// editor case does not look at hasEditedDraft(), so a caller that wants to keep edited text on
// screen must check it first.
void TalvoScriptsSheet::closeOrGoBack() {
  switch (state_.screen) {
  case ScriptsScreen::manager:
    actions.dismiss();
    return;
  case ScriptsScreen::addMethod:
  case ScriptsScreen::installing:
    change([](TalvoScriptsViewState& s) {
      s.errorMessage.reset();
      s.screen = ScriptsScreen::manager;
    });
    return;
  case ScriptsScreen::detail:
    // Leaving the detail drops the candidate, while the selected id stays.
    change([](TalvoScriptsViewState& s) {
      s.installCandidate.reset();
      s.candidateAddress.reset();
      s.screen = ScriptsScreen::manager;
    });
    return;
  case ScriptsScreen::editor:
    change([](TalvoScriptsViewState& s) {
      // A new script has no selection and returns to the manager; an edited one returns to its
      // detail, where a candidate still held is shown again.
      s.screen = s.selectedScriptID ? ScriptsScreen::detail : ScriptsScreen::manager;
    });
    return;
  case ScriptsScreen::source: navigate(ScriptsScreen::detail); return;
  }
}

void TalvoScriptsSheet::showAddMethod() { navigate(ScriptsScreen::addMethod); }

void TalvoScriptsSheet::openDetail(const std::string& id) {
  change([&](TalvoScriptsViewState& s) {
    s.selectedScriptID = id;
    // Without this, displayedScript() would go on returning the old candidate instead of the
    // chosen script.
    s.installCandidate.reset();
    s.candidateAddress.reset();
    s.screen = ScriptsScreen::detail;
  });
}

void TalvoScriptsSheet::toggleScript(const std::string& id) {
  // Only asks the owner; the switch changes when update() brings the new selection.
  actions.setEnabled(id, !isEnabledHere(id));
}

void TalvoScriptsSheet::resetDomainOverride() {
  if (inputs_.scope) actions.resetDomainOverride();
}

void TalvoScriptsSheet::startNewScript() {
  change([](TalvoScriptsViewState& s) {
    // With no selection the draft is built without a stored script, so it cannot take over the one
    // viewed before.
    s.selectedScriptID.reset();
    s.editorDraft = std::string(newUserScriptTemplate);
    s.editorOpening = s.editorDraft;
    s.screen = ScriptsScreen::editor;
  });
}

void TalvoScriptsSheet::chooseScriptFile() {
  change([](TalvoScriptsViewState& s) { s.isImportingFile = true; });
}

void TalvoScriptsSheet::fileChooserClosed() {
  change([](TalvoScriptsViewState& s) { s.isImportingFile = false; });
}

void TalvoScriptsSheet::importScriptFile(const std::filesystem::path& path) {
  // Cleared here as well as in fileChooserClosed(): if it stayed true, the next chooseScriptFile()
  // would change nothing and emit nothing.
  change([](TalvoScriptsViewState& s) { s.isImportingFile = false; });
  // Up to 2 MB from a disk that may be slow: read off the main loop.
  runtime::runInBackground([path] { return UserScriptFileImport::read(path); },
                           lifetime.guard([this, path](std::expected<std::string, UserScriptFileError> text) {
                             scriptFileRead(path, text);
                           }));
}

void TalvoScriptsSheet::scriptFileRead(const std::filesystem::path& path,
                                       const std::expected<std::string, UserScriptFileError>& text) {
  // A read error is carried over into the candidate's type, so one branch below handles both
  // unreadable files and rejected text.
  auto candidate = text ? UserScriptFileImport::candidate(*text, inputs_.scripts)
                        : std::expected<UserScriptRecord, UserScriptFileError>(std::unexpect, text.error());
  if (!candidate) {
    g_debug("script file %s not taken: %s", path.c_str(), std::string(toRaw(candidate.error())).c_str());
    const auto message =
        AppLanguage::localized("script.fileFailed", AppLanguage::localized(localizationKey(candidate.error())));
    change([&](TalvoScriptsViewState& s) {
      s.loadingMessage.reset();
      s.errorMessage = message;
      s.screen = ScriptsScreen::installing;
    });
    return;
  }
  change([&](TalvoScriptsViewState& s) {
    // The id must be taken before the next line moves the record away.
    s.selectedScriptID = candidate->id;
    s.installCandidate = std::move(*candidate);
    s.candidateAddress.reset();
    s.screen = ScriptsScreen::detail;
  });
}

void TalvoScriptsSheet::installScript(const foundation::URL& address) {
  change([](TalvoScriptsViewState& s) {
    s.loadingMessage = AppLanguage::localized("script.parsing");
    // Clears an earlier failure so that it is not shown beside the new loading message.
    s.errorMessage.reset();
    s.screen = ScriptsScreen::installing;
  });
  // Leaving the installing screen does not stop it: the answer still lands.
  actions.download(address, [this, address, alive = lifetime.weak()](TalvoScriptsOwner::DownloadResult result) {
    // The token is checked before anything uses this. The address was captured by value because
    // the caller's may be gone by now: checkForUpdates() passes one from a local copy.
    if (alive.isAlive()) downloaded(address, result);
  });
}

void TalvoScriptsSheet::downloaded(const foundation::URL& address, const TalvoScriptsOwner::DownloadResult& result) {
  if (!result.has_value()) {
    const auto message =
        AppLanguage::localized("script.parseFailed", AppLanguage::localized(localizationKey(result.error())));
    // The screen is left as it is, so a failure does not pull back a user who has moved on. A
    // success below does switch to the detail from any screen.
    change([&](TalvoScriptsViewState& s) {
      s.loadingMessage.reset();
      s.errorMessage = message;
    });
    return;
  }
  change([&](TalvoScriptsViewState& s) {
    s.selectedScriptID = result->id;
    s.installCandidate = *result;
    s.candidateAddress = address;
    s.loadingMessage.reset();
    s.screen = ScriptsScreen::detail;
  });
}

void TalvoScriptsSheet::startInitialInstallIfNeeded() {
  if (state_.didStartInitialInstall || !inputs_.initialInstallURL) return;
  // Set before the download starts, so a listener that calls this again during the signal stops at
  // the check above. Nothing resets it, so a later address in the inputs starts no second install.
  change([](TalvoScriptsViewState& s) { s.didStartInitialInstall = true; });
  installScript(*inputs_.initialInstallURL);
}

void TalvoScriptsSheet::editDisplayedScript() {
  const auto script = displayedScript();
  if (!script) return;
  change([&](TalvoScriptsViewState& s) {
    s.selectedScriptID = script->id;
    s.editorDraft = script->code;
    // Draft and opening text start equal, so hasEditedDraft() is false until the user types.
    s.editorOpening = s.editorDraft;
    s.screen = ScriptsScreen::editor;
  });
}

// Compares no versions itself: the script is fetched again and becomes a candidate, and
// installAction() then tells an update from a reinstall.
void TalvoScriptsSheet::checkForUpdates() {
  const auto script = displayedScript();
  if (!script || !script->updateURL) return;
  installScript(*script->updateURL);
}

void TalvoScriptsSheet::requestUninstall() {
  const auto script = displayedScript();
  // A candidate is only a preview, so there is nothing to uninstall while one is shown.
  if (!script || state_.installCandidate) return;
  change([&](TalvoScriptsViewState& s) { s.deleteCandidate = script; });
}

void TalvoScriptsSheet::cancelUninstall() {
  change([](TalvoScriptsViewState& s) { s.deleteCandidate.reset(); });
}

void TalvoScriptsSheet::confirmUninstall() {
  if (!state_.deleteCandidate) return;
  // Copied first, so the id stays valid whatever the owner's call does to the state.
  const auto id = state_.deleteCandidate->id;
  actions.remove(id);
  change([](TalvoScriptsViewState& s) {
    s.deleteCandidate.reset();
    s.selectedScriptID.reset();
    s.screen = ScriptsScreen::manager;
  });
}

void TalvoScriptsSheet::confirmInstall() {
  if (!state_.installCandidate) return;
  const auto record = *state_.installCandidate;
  actions.install(record);
  change([&](TalvoScriptsViewState& s) {
    s.installCandidate.reset();
    s.candidateAddress.reset();
    s.selectedScriptID = record.id;
    s.screen = ScriptsScreen::manager;
  });
}

// Bypasses change() so that typing emits only draftChanged and not a full redraw. It must
// therefore rebuild the draft record itself, before the signal.
void TalvoScriptsSheet::setEditorDraft(std::string text) {
  if (text == state_.editorDraft) return;
  state_.editorDraft = std::move(text);
  rebuildDraftRecord();
  draftChanged.emit();
}

void TalvoScriptsSheet::saveEditorDraft() {
  if (!draftRecord) return;
  // A copy is needed because draftRecord is replaced whenever the draft is rebuilt, which happens
  // if the owner calls update() while saving, and again below when a new script gets selected.
  const auto record = *draftRecord;
  actions.save(record);
  change([&](TalvoScriptsViewState& s) {
    s.selectedScriptID = record.id;
    s.installCandidate.reset();
    s.candidateAddress.reset();
    s.screen = ScriptsScreen::manager;
  });
}

void TalvoScriptsSheet::openAndDismiss(const foundation::URL& address) {
  actions.openURL(address);
  actions.dismiss();
}
