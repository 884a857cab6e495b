#pragma once
// What the browsing agent asks the user to allow before it goes on: a change
// of a site script, or a change after it read another site's page. One
// question of each kind waits at a time; a newer one declines the older.
#include <cstdint>
#include <functional>
#include <optional>

#include "ai/agent/TalvoBrowserAgentToolbox.h"
#include "runtime/LifetimeToken.h"

class TalvoAIAgentQuestions {
public:
  // changed: a question came or was answered.
  explicit TalvoAIAgentQuestions(std::function<void()> changed);
  TalvoAIAgentQuestions(const TalvoAIAgentQuestions&) = delete;
  TalvoAIAgentQuestions& operator=(const TalvoAIAgentQuestions&) = delete;

  const std::optional<TalvoAgentSiteScriptRequest>& siteScriptRequest() const { return siteScript; }
  void answerSiteScript(bool allowed);
  const std::optional<TalvoAgentActionRequest>& actionRequest() const { return action; }
  void answerAction(bool allowed);
  bool isAsking() const { return siteScript.has_value() || action.has_value(); }
  // Counts the questions that came: a new one, even of a kind already waiting, counts anew.
  std::uint64_t questionsAsked() const { return asked; }

  // The toolbox asks here from now on; forget stops it asking anybody.
  void follow(TalvoBrowserAgentToolbox& toolbox);
  static void forget(TalvoBrowserAgentToolbox& toolbox);
  // Declines whatever waits, without announcing it.
  void declineAll();

private:
  std::function<void()> changed;
  std::optional<TalvoAgentSiteScriptRequest> siteScript;
  std::function<void(bool)> siteScriptAnswer;
  std::optional<TalvoAgentActionRequest> action;
  std::function<void(bool)> actionAnswer;
  std::uint64_t asked = 0;
  runtime::LifetimeToken lifetime;
};
