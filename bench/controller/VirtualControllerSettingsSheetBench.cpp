// Opening the controller settings sheet on a 12-button profile, against a
// GtkListBox of 12 plain label rows built in the same run. Target: under 50 ms.
#include <benchmark/benchmark.h>
#include <gtkmm.h>
#include <gtkmm/init.h>

#include <filesystem>

#include "runtime/UserDefaults.h"
#include "virtualcontroller/VirtualControllerSessionModel.h"
#include "virtualcontroller/settings/VirtualControllerSettingsView.h"

namespace {

namespace fs = std::filesystem;

void spinPending() {
  while (g_main_context_iteration(nullptr, FALSE)) {}
}

// One window for the whole run, as a host has: each opening builds the
// widget, puts it in the window and runs the main loop until it is mapped
// and nothing more is pending (layout and the first frame), then takes it out.
Gtk::Window& host() {
  static Gtk::Window* window = [] {
    auto* created = new Gtk::Window();
    created->set_default_size(480, 900);
    created->present();
    spinPending();
    return created;
  }();
  return *window;
}

template <class Make>
void openAndClose(Make make) {
  auto widget = make();
  host().set_child(*widget);
  while (!widget->get_mapped()) g_main_context_iteration(nullptr, TRUE);
  spinPending();
  host().unset_child();
  spinPending();
}

void BM_SettingsSheetWithTwelveButtons(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / "talvo-sheet-bench";
  fs::remove_all(folder);
  runtime::UserDefaults defaults(folder / "defaults.json");
  ControllerProfileStore store(folder / "VirtualController");
  VirtualControllerSessionModel model(store, defaults);
  model.setExpandedControlsEnabled(true);
  model.handle(VirtualControllerOverlayEvent{
      VirtualControllerOverlayEvent::LayoutViewportChanged{VirtualControllerOverlayOrientation::portrait, 1024, 1366}});
  while (model.profileEditing().buttonCount() < ControllerProfile::maximumButtons)
    if (!model.profileEditing().addButton("J", ControllerBinding{{ControllerKey::letter('J')}})) break;
  if (model.profileEditing().buttonCount() != ControllerProfile::maximumButtons)
    state.SkipWithError("no 12-button profile");
  model.profileEditing().requestMapping(std::nullopt);
  // The first window of the process loads the theme, fonts and icons: not the sheet's cost.
  openAndClose([&] { return controllerSettingsSheetContent(model); });
  for (auto _ : state) openAndClose([&] { return controllerSettingsSheetContent(model); });
  fs::remove_all(folder);
}
BENCHMARK(BM_SettingsSheetWithTwelveButtons)->Unit(benchmark::kMillisecond);

void BM_BuildOnly(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / "talvo-sheet-bench2";
  fs::remove_all(folder);
  runtime::UserDefaults defaults(folder / "defaults.json");
  ControllerProfileStore store(folder / "VirtualController");
  VirtualControllerSessionModel model(store, defaults);
  model.setExpandedControlsEnabled(true);
  for (auto _ : state) benchmark::DoNotOptimize(controllerSettingsSheetContent(model));
  fs::remove_all(folder);
}
BENCHMARK(BM_BuildOnly)->Unit(benchmark::kMillisecond);

void BM_PeerListOfTwelveLabels(benchmark::State& state) {
  openAndClose([] { return std::make_unique<Gtk::ListBox>(); });
  for (auto _ : state)
    openAndClose([] {
      auto list = std::make_unique<Gtk::ListBox>();
      for (int i = 0; i < 12; ++i) list->append(*Gtk::make_managed<Gtk::Label>("Button " + std::to_string(i)));
      return list;
    });
}
BENCHMARK(BM_PeerListOfTwelveLabels)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  gtk_init();
  // gtkmm widgets need their wrappers registered even without a Gtk::Application.
  Gtk::init_gtkmm_internals();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
