// Rebuilding the published command context and re-evaluating every menu item,
// as the window and the menu bar do on each page change.
#include <benchmark/benchmark.h>

#include "chrome/commands/DesktopMenuCommand.h"
#include "chrome/commands/DesktopWindowCommandState.h"

namespace {

// Every command of a table as an enabled action, as a window's group holds them.
template <typename Command, std::size_t Count>
runtime::GObjectRef<GActionGroup> fullCommands(const runtime::CommandTable<Command, Count>& table,
                                               std::optional<Command> takingTool = std::nullopt) {
  auto group = runtime::GObjectRef<GActionGroup>::adopt(G_ACTION_GROUP(g_simple_action_group_new()));
  for (const auto& info : table) {
    const bool takesTool = info.command == takingTool;
    const auto action = runtime::GObjectRef<GSimpleAction>::adopt(
        g_simple_action_new(std::string(info.name).c_str(), takesTool ? G_VARIANT_TYPE_STRING : nullptr));
    g_action_map_add_action(G_ACTION_MAP(group.get()), G_ACTION(action.get()));
  }
  return group;
}

void RebuildContextAndMenu(benchmark::State& state) {
  const DesktopCommandGroups groups{fullCommands(browserWindowCommands),
                                    fullCommands(selectedTabCommands, std::optional(SelectedTabCommand::pageTool))};
  auto* page = reinterpret_cast<nembra::WebPageModel*>(0x1000);
  DesktopWindowCommandInputs inputs;
  inputs.tab = {true, false, true, true, true};
  DesktopPageState pageState{true, false, true, true, 0.5};
  for (auto _ : state) {
    pageState.loadingProgress += 0.001;
    auto context = makeDesktopCommandContext(inputs, groups, page, std::nullopt);
    auto items = evaluateDesktopMenu(&context, pageState, {});
    benchmark::DoNotOptimize(items.data());
  }
}
BENCHMARK(RebuildContextAndMenu)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
