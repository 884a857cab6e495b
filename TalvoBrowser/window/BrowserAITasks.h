#pragma once
// The window's AI browsing tasks: the task menu (page tool "tasks"), the
// custom task input, which opens an AI tab whose chat runs the instruction,
// and the progress card of the window's one task. The news-anchor task's run
// is not here: its row stays disabled while runNewsAnchor is empty.
#include <functional>
#include <optional>
#include <string>

#include "ai/TalvoAIModels.h"
#include "ai/tasks/TalvoBrowserTaskHost.h"
#include "runtime/LifetimeToken.h"
#include "runtime/ScopedConnection.h"
#include "window/BrowserPresentationState.h"
#include "window/BrowserScreenHost.h"
#include "window/panels/BrowserPanelHost.h"
#include "workspace/WorkspaceTabs.h"

struct BrowserAITasksInputs {
  const BrowserScreenHost& host;
  WorkspaceTabs& tabs;
  // Keys leave the address field and a toolbar hidden by scrolling comes back.
  std::function<void()> revealToolbar;
  // A tab that shows an AI chat has no page to work on.
  std::function<bool(const foundation::UUID&)> showsAIChat;
  // A custom task: a new AI tab about the tab's page whose chat starts with the instruction.
  std::function<void(TalvoAIPageContext, const std::string&, bool, nembra::WebPageModel&, const foundation::UUID&)>
      openCustomTaskTab;
  // The built-in news-anchor task; empty leaves its row disabled.
  std::function<void()> runNewsAnchor = {};
};

class BrowserAITasks {
public:
  // The presenter's inset under the menu.
  static constexpr double menuBottomPadding = 12;

  explicit BrowserAITasks(BrowserAITasksInputs inputs);
  ~BrowserAITasks();
  BrowserAITasks(const BrowserAITasks&) = delete;
  BrowserAITasks& operator=(const BrowserAITasks&) = delete;

  void showTaskMenu();
  void closeTaskMenu();
  void showCustomTask();
  void closeCustomTask();
  // Hides the input, then runs the instruction on the selected page.
  void startCustomTask(const std::string& instruction);
  void runCustomTask(const std::string& instruction);

  // The window's one task and its progress card.
  TalvoBrowserTaskHost& task() { return host; }
  void cancelBrowserTask() { host.cancel(); }
  void dismissBrowserTaskProgress() { host.dismiss(); }

private:
  void progressChanged();

  BrowserAITasksInputs inputs;
  TalvoBrowserTaskHost host;
  runtime::LifetimeToken lifetime;
  runtime::ScopedConnection progressConnection;
};
