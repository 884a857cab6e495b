/*
 * Carries out the card's three commands through the agent session and reports back through the
 * hooks. save() finishes within the call, while undo() and clear() raise a flag, notify, and end
 * in changeEnded() when the session answers.
 */
#include "ai/center/TalvoAIRemixCardModel.h"

#include "ai/agent/TalvoBrowserAgentSession.h"
#include "language/AppLanguage.h"
#include "runtime/StoreReports.h"
#include "runtime/UserDefaults.h"

TalvoAIRemixCardModel::TalvoAIRemixCardModel(const std::shared_ptr<TalvoBrowserAgentSession>& session, Hooks hooks)
    : session(session), hooks(std::move(hooks)) {}

void TalvoAIRemixCardModel::save(const TalvoAIRemixPreview& preview) {
  // Without a session this is false, so the save ends in the error line like a refused one.
  bool saved = session && session->saveRemixAsUserScript(preview.patchID);
  if (saved) {
    // Called saved only once the user scripts are on disk: their write may
    // wait behind a settings write under way, and the system may refuse it.
    runtime::UserDefaults::standard().flush();
    saved = !runtime::isStoreFailing(runtime::StoredData::userScripts);
  }
  if (saved) {
    auto kept = preview;
    kept.isSaved = true;
    shown = kept;
    hooks.showError(std::nullopt);
  } else {
    hooks.showError(AppLanguage::localized("ai.remix.saveFailed"));
  }
  hooks.changed();
}

void TalvoAIRemixCardModel::undo(const TalvoAIRemixPreview& preview) {
  if (!session) return hooks.showError(AppLanguage::localized("ai.remix.changeFailed"));
  if (undoing) return;
  // Raised before the session is called, so an answer that comes at once still has the last word
  // on the flag.
  undoing = true;
  hooks.changed();
  session->undoRemix(preview.patchID, lifetime.guard([this](bool undone) {
    // Lowered before changeEnded() notifies, so listeners that read isUndoing() then see the undo
    // as over.
    undoing = false;
    changeEnded(undone);
  }));
}

void TalvoAIRemixCardModel::clear() {
  if (!session) return hooks.showError(AppLanguage::localized("ai.remix.changeFailed"));
  if (clearing) return;
  clearing = true;
  hooks.changed();
  session->clearRemix(lifetime.guard([this](bool cleared) {
    clearing = false;
    changeEnded(cleared);
  }));
}

void TalvoAIRemixCardModel::changeEnded(bool done) {
  if (done) shown.reset();
  hooks.showError(done ? std::nullopt : std::optional(AppLanguage::localized("ai.remix.changeFailed")));
  hooks.changed();
}
