#pragma once
// The page remix card of an AI centre: the last remix the agent made, and
// keeping it as a user script, undoing it or clearing every remix of the page.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ai/agent/TalvoAIAgentTypes.h"
#include "runtime/LifetimeToken.h"

class TalvoBrowserAgentSession;

class TalvoAIRemixCardModel {
public:
  struct Hooks {
    // The centre's error line (none: cleared), which the centre then shows.
    std::function<void(std::optional<std::string>)> showError;
    // The card changed.
    std::function<void()> changed;
  };
  // session is the centre's own, read at each step (none: no agent).
  TalvoAIRemixCardModel(const std::shared_ptr<TalvoBrowserAgentSession>& session, Hooks hooks);
  TalvoAIRemixCardModel(const TalvoAIRemixCardModel&) = delete;
  TalvoAIRemixCardModel& operator=(const TalvoAIRemixCardModel&) = delete;

  const std::optional<TalvoAIRemixPreview>& preview() const { return shown; }
  // An agent run ended with this remix (none: it made none).
  void setPreview(std::optional<TalvoAIRemixPreview> preview) { shown = std::move(preview); }
  void save(const TalvoAIRemixPreview& preview);
  void undo(const TalvoAIRemixPreview& preview);
  void clear();
  bool isUndoing() const { return undoing; }
  bool isClearing() const { return clearing; }

private:
  // The end of an undo or a clear: the card goes when it worked.
  void changeEnded(bool done);

  const std::shared_ptr<TalvoBrowserAgentSession>& session;
  Hooks hooks;
  std::optional<TalvoAIRemixPreview> shown;
  bool undoing = false;
  bool clearing = false;
  runtime::LifetimeToken lifetime;
};
