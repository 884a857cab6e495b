// The player screen over the real cores in a real window, driven with real
// keys through the X server (the suite has a display of its own). The test ROM
// writes the pad it reads into battery memory, so a battery save shows what
// the game got.
#include <gtest/gtest.h>

#include "palvik/Tooltip.h"
#include <gtkmm.h>

#include "TestRoms.h"
#include "app/compat/TextSize.h"
#include "gameplayer/DesktopEmulatorInputView.h"
#include "gameplayer/EmulatorLicenseView.h"
#include "gameplayer/EmulatorPictureView.h"
#include "gameplayer/EmulatorPlayerView.h"
#include "gameplayer/EmulatorSaveGuard.h"
#include "language/AppLanguage.h"
#include "runtime/AudioSinkSetting.h"
#include "runtime/FileStorage.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "support/NoSoundOutput.h"
#include "support/PaintedFrame.h"
#include "support/TempTalvoHome.h"
#include "support/Xdotool.h"
#include "support/XdotoolClick.h"
#include "virtualcontroller/VirtualControllerSessionModel.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

using testsupport::clickOn;
using testsupport::namedButton;
using testsupport::namedWidget;

namespace gameplayer {
namespace {

using testsupport::xdotool;

namespace fs = std::filesystem;
namespace Mask = emulator::EmulatorKeyMask;

void click(Gtk::Widget& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

class EmulatorPlayerViewTest : public ::testing::Test {
protected:
  EmulatorPlayerViewTest() {
    g_setenv(std::string(runtime::AudioSinkSetting::environmentVariable).c_str(), "fakesink", TRUE);
    runtime::UserDefaults::resetStandard();
  }
  ~EmulatorPlayerViewTest() override {
    if (window) window->unset_child();
    player.reset();
    window.reset();
    testsupport::spinUntil([] { return EmulatorSaveGuard::pending() == 0; });
    runtime::UserDefaults::resetStandard();
  }

  emulator::EmulatorGame writeGame(const std::string& name, const std::string& rom) {
    const fs::path path = home.path() / name;
    EXPECT_TRUE(runtime::writeFileAtomically(path, rom));
    return *emulator::EmulatorGame::make(foundation::URL::fileURL(path.string()), name);
  }

  void show(const emulator::EmulatorGame& game, int width = 900) {
    fs::create_directories(home.path() / "licenses");
    player = std::make_unique<EmulatorPlayerView>(EmulatorPlayerViewInputs{
        .game = game,
        .onClose = [this] { ++closed; },
        .gamepads = [this]() -> const GamepadList& { return pads; },
        .licensesFolder = home.path() / "licenses",
        .shareFile = [this](const fs::path& file) { shared.push_back(file); },
    });
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(width, 640);
    window->set_child(*player);
    window->present();
  }

  void waitForPlay() {
    TALVO_WAIT_UNTIL(player->session().isReady() && player->session().image());
    TALVO_WAIT_UNTIL(player->pictureView().hasPicture());
    ASSERT_TRUE(clickOn(player->inputView()));
    TALVO_WAIT_UNTIL(player->inputView().state().isFocused() && player->inputView().state().isAvailable());
    // The window's focus has reached the session.
    TALVO_WAIT_UNTIL(player->session().canRun());
  }

  // The keys the game read, from a battery save made now.
  std::uint32_t keysTheGameRead() {
    auto& session = player->session();
    const auto frames = session.counters().frames();
    if (!testsupport::spinUntil([&] { return session.counters().frames() >= frames + 5; })) return 0xFFFFFFFF;
    session.saveBattery();
    if (!testsupport::spinUntil([&] { return session.battery().isIdle(); })) return 0xFFFFFFFF;
    const auto battery = session.store()->read(std::nullopt);
    if (!battery || battery->size() < 2) return 0xFFFFFFFF;
    return std::uint32_t((*battery)[0]) | (std::uint32_t((*battery)[1]) << 8);
  }

  // The darkest, brightest and mean grey level of the widget's rectangle in the window as drawn.
  struct Levels {
    int darkest = 255, brightest = 0;
    double mean = 0;
  };
  Levels levels(Gtk::Widget& widget) {
    if (!testsupport::waitForPaintedFrame(*window)) return {};
    const int width = window->get_width(), height = window->get_height();
    auto paintable = Gtk::WidgetPaintable::create(*window);
    auto snapshot = Gtk::Snapshot::create();
    paintable->snapshot(snapshot, width, height);
    GskRenderNode* node = gtk_snapshot_free_to_node(GTK_SNAPSHOT(g_object_ref(snapshot->gobj())));
    if (!node) return {};
    const graphene_rect_t viewport = GRAPHENE_RECT_INIT(0, 0, float(width), float(height));
    GdkTexture* texture =
        gsk_renderer_render_texture(gtk_native_get_renderer(GTK_NATIVE(window->gobj())), node, &viewport);
    std::vector<guint8> pixels(std::size_t(width) * std::size_t(height) * 4);
    gdk_texture_download(texture, pixels.data(), std::size_t(width) * 4);
    g_object_unref(texture);
    gsk_render_node_unref(node);
    graphene_rect_t bounds{};
    if (!gtk_widget_compute_bounds(widget.gobj(), GTK_WIDGET(window->gobj()), &bounds)) return {};
    Levels found;
    double sum = 0;
    std::size_t count = 0;
    for (int y = int(bounds.origin.y); y < int(bounds.origin.y + bounds.size.height) && y < height; ++y)
      for (int x = int(bounds.origin.x); x < int(bounds.origin.x + bounds.size.width) && x < width; ++x) {
        const auto* pixel = &pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
        const int level = (pixel[0] + pixel[1] + pixel[2]) / 3;
        found.darkest = std::min(found.darkest, level);
        found.brightest = std::max(found.brightest, level);
        sum += level;
        ++count;
      }
    found.mean = count ? sum / double(count) : 0;
    return found;
  }

  testsupport::TempTalvoHome home;
  GamepadList pads;
  std::unique_ptr<EmulatorPlayerView> player;
  std::unique_ptr<Gtk::Window> window;
  int closed = 0;
  std::vector<fs::path> shared;
};

TEST_F(EmulatorPlayerViewTest, RealKeysReachTheGameSpacePausesAndCloseStopsAfterTheLastSave) {
  show(writeGame("Game.gba", testroms::gameBoyAdvanceRom()));
  waitForPlay();
  auto& session = player->session();

  // Held keys reach the game. A window without a window manager may see its focus
  // bounce once while it settles, which rightly releases every key: press again then.
  std::uint32_t read = 0;
  for (int attempt = 0; attempt < 3 && (read & (Mask::up | Mask::a)) != (Mask::up | Mask::a); ++attempt) {
    ASSERT_TRUE(xdotool({"keyup", "w", "keyup", "j"}));
    TALVO_WAIT_UNTIL(session.input().desktopInputMask() == 0u);
    ASSERT_TRUE(xdotool({"keydown", "w", "keydown", "j"}));
    if (!testsupport::spinUntil([&] { return session.input().desktopInputMask() == (Mask::up | Mask::a); })) continue;
    const auto resets = session.input().desktopInputReset();
    read = keysTheGameRead();
    if (session.input().desktopInputReset() != resets) read = 0;
  }
  EXPECT_EQ(read & (Mask::up | Mask::a), Mask::up | Mask::a);
  ASSERT_TRUE(xdotool({"keyup", "w", "keyup", "j"}));
  TALVO_WAIT_UNTIL(session.input().desktopInputMask() == 0u);

  // Control blocks: W held through Ctrl+W counts again only after it was let go.
  ASSERT_TRUE(xdotool({"keydown", "w"}));
  TALVO_WAIT_UNTIL(session.input().desktopInputMask() == Mask::up);
  ASSERT_TRUE(xdotool({"keydown", "ctrl"}));
  TALVO_WAIT_UNTIL(session.input().desktopInputMask() == 0u);
  ASSERT_TRUE(xdotool({"keyup", "ctrl"}));
  testsupport::spinFor(std::chrono::milliseconds(200));
  EXPECT_EQ(session.input().desktopInputMask(), 0u);
  ASSERT_TRUE(xdotool({"keyup", "w", "keydown", "w"}));
  TALVO_WAIT_UNTIL(session.input().desktopInputMask() == Mask::up);
  ASSERT_TRUE(xdotool({"keyup", "w"}));

  // Space pauses and resumes; a held key does not count across it.
  ASSERT_TRUE(xdotool({"key", "space"}));
  TALVO_WAIT_UNTIL(session.isPaused());
  EXPECT_EQ(std::string(palvik::tooltipText(namedButton(*player, "emulator.pause"))),
            AppLanguage::localized("emulator.resume"));
  const auto pausedFrames = session.counters().frames();
  testsupport::spinFor(std::chrono::milliseconds(100));
  EXPECT_EQ(session.counters().frames(), pausedFrames) << "no frame runs while paused";
  ASSERT_TRUE(xdotool({"key", "space"}));
  TALVO_WAIT_UNTIL(!session.isPaused());

  // A gamepad plays too, once seen neutral.
  pads.push_back({.id = "pad", .mapped = true});
  TALVO_WAIT_UNTIL(player->inputView().state().selectedGamepad() == std::optional<std::string>("pad"));
  pads[0].set(GamepadButton::east, true);
  TALVO_WAIT_UNTIL(session.input().desktopInputMask() == Mask::b);
  pads.clear();
  TALVO_WAIT_UNTIL(session.input().desktopInputMask() == 0u);

  // Close: the session stops, the presenter is told, the program is held until the save is written.
  click(player->controls().closeButton());
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(session.isStopped());
  window->unset_child();
  player.reset();
  TALVO_WAIT_UNTIL(EmulatorSaveGuard::pending() == 0);
}

TEST_F(EmulatorPlayerViewTest, ControlsSaveAndLoadTheSelectedSlot) {
  show(writeGame("Game.nes", testroms::nesRom()), 1000);
  waitForPlay();
  auto& session = player->session();
  auto& controls = player->controls();
  TALVO_WAIT_UNTIL(player->usesWideHeader());
  EXPECT_FALSE(namedButton(*player, "emulator.load").get_sensitive()) << "no slot saved yet";
  EXPECT_EQ(std::string(controls.slotButton(1).get_label()), "1");

  controls.slotButton(2).set_active(true);
  EXPECT_EQ(session.slots().selected(), 2);
  click(namedButton(*player, "emulator.save"));
  EXPECT_TRUE(session.slots().isBusy());
  EXPECT_FALSE(namedButton(*player, "emulator.save").get_sensitive());
  EXPECT_FALSE(player->acceptsDesktopInput());
  TALVO_WAIT_UNTIL(!session.slots().isBusy() && session.slots().available().contains(2));
  EXPECT_TRUE(namedButton(*player, "emulator.load").get_sensitive());
  auto& status = namedWidget<Gtk::Label>(*player, "emulator.status");
  EXPECT_TRUE(status.get_visible());
  EXPECT_EQ(std::string(status.get_text()), AppLanguage::localized("emulator.saved"));
  EXPECT_FALSE(status.get_can_target());
  // A notice over the middle of the game, in large type on a dark plate: not a caption in a corner.
  TALVO_WAIT_UNTIL(status.get_width() > 0);
  graphene_rect_t saved{};
  ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(status.gobj()), GTK_WIDGET(player->gobj()), &saved));
  EXPECT_NEAR(saved.origin.x + saved.size.width / 2, player->get_width() / 2.0, 2) << "centred over the game";
  EXPECT_GE(saved.size.height, 40) << "large type with room around it";
  EXPECT_FALSE(status.has_css_class("caption"));

  controls.slotButton(3).set_active(true);
  EXPECT_FALSE(namedButton(*player, "emulator.load").get_sensitive());
  EXPECT_FALSE(controls.menuItem(3).get_sensitive());
  controls.slotButton(2).set_active(true);
  click(controls.menuItem(3));
  TALVO_WAIT_UNTIL(!session.slots().isBusy() && session.slots().status() == AppLanguage::localized("emulator.loaded"));
  EXPECT_FALSE(session.error());

  // The licence sheet switches the keys off until it goes.
  click(controls.menuItem(4));
  ASSERT_TRUE(player->licenseView());
  EXPECT_FALSE(player->inputView().state().isAvailable());
  click(player->licenseView()->doneButton());
  TALVO_WAIT_UNTIL(!player->licenseView());
  EXPECT_TRUE(player->inputView().state().isAvailable());
}

TEST_F(EmulatorPlayerViewTest, NarrowWindowsPutThePlaybackControlsOnASecondRow) {
  show(writeGame("Game.gb", testroms::gameBoyRom()), 600);
  TALVO_WAIT_UNTIL(player->get_width() > 0);
  EXPECT_FALSE(player->usesWideHeader());
  window->set_size_request(1000, 640);
  TALVO_WAIT_UNTIL(player->usesWideHeader());
  // In the first row, beside the close button.
  TALVO_WAIT_UNTIL(player->controls().playbackControls().get_parent() &&
                   player->controls().playbackControls().get_parent()->get_parent() ==
                       player->controls().closeButton().get_parent());
}

// The rows are chosen in the layout that learns the width: a frame drawn in the
// other arrangement first would move the whole screen under the pointer.
TEST_F(EmulatorPlayerViewTest, AWideWindowsFirstFrameHasThePlaybackControlsInTheFirstRow) {
  show(writeGame("Game.gb", testroms::gameBoyRom()), 1000);
  struct FirstFrame {
    EmulatorPlayerView* player;
    std::optional<bool> inFirstRow;
  } first{player.get(), std::nullopt};
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window->gobj()));
  ASSERT_NE(clock, nullptr);
  const gulong handler =
      g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](FirstFrame* frame) {
                                 if (frame->inFirstRow || frame->player->get_width() == 0) return;
                                 auto* row = frame->player->controls().playbackControls().get_parent();
                                 frame->inFirstRow =
                                     row && row->get_parent() == frame->player->controls().closeButton().get_parent();
                               }),
                               &first);
  const bool seen = testsupport::spinUntil([&] { return first.inFirstRow.has_value(); });
  g_signal_handler_disconnect(clock, handler);
  ASSERT_TRUE(seen) << "a frame was painted";
  EXPECT_TRUE(*first.inFirstRow);
}

TEST_F(EmulatorPlayerViewTest, ABrokenGameSaysSoOnceAndKeepsItsFailedStateUntilRetryWorks) {
  const auto game = writeGame("Broken.gba", std::string(64, 'x'));
  show(game);
  auto& first = player->session();
  TALVO_WAIT_UNTIL(first.error().has_value());
  EXPECT_TRUE(player->showsFailedState());
  EXPECT_TRUE(namedWidget<Gtk::Widget>(*player, "emulator.failed").get_visible());
  EXPECT_FALSE(player->errorAlertForTesting()) << "the failed screen says it: no alert on top";
  EXPECT_FALSE(namedWidget<Gtk::Widget>(*player, "emulator.loading").get_visible());
  EXPECT_FALSE(player->inputView().state().isAvailable());

  // The file is fixed meanwhile: Retry plays it in a new session.
  ASSERT_TRUE(runtime::writeFileAtomically(game.url.filePath().value(), testroms::gameBoyAdvanceRom()));
  click(namedButton(*player, "emulator.retry"));
  EXPECT_NE(&player->session(), &first);
  TALVO_WAIT_UNTIL(player->session().isReady());
  EXPECT_FALSE(player->showsFailedState());
  // Frames run only while the window has the focus, which another suite's
  // window on the shared display may have taken meanwhile.
  window->present();
  ASSERT_TRUE(clickOn(player->inputView()));
  TALVO_WAIT_UNTIL(player->pictureView().hasPicture());
  EXPECT_FALSE(namedWidget<Gtk::Widget>(*player, "emulator.failed").get_visible());
}

// Without a sound output the game plays on in its window: no alert takes the
// focus from it, a quiet line under the game says it is silent, and the line
// goes once a sound output appears.
TEST_F(EmulatorPlayerViewTest, WithoutASoundOutputTheGamePlaysOnAndSaysItIsSilent) {
  testsupport::NoSoundOutput noOutput;
  show(writeGame("Silent.nes", testroms::nesRom({.tone = true})));
  waitForPlay();
  auto& line = namedWidget<Gtk::Label>(*player, "emulator.soundMissing");
  EXPECT_TRUE(line.get_mapped());
  EXPECT_EQ(line.get_text().raw(), AppLanguage::localized("emulator.soundMissing"));
  EXPECT_FALSE(player->errorAlertForTesting());
  auto& session = player->session();
  const auto frames = session.counters().frames();
  TALVO_WAIT_UNTIL(session.counters().frames() >= frames + 60);
  EXPECT_FALSE(player->errorAlertForTesting());

  noOutput.provide();
  TALVO_WAIT_UNTIL(!line.get_visible());
  EXPECT_TRUE(session.audio().isStarted());
  EXPECT_FALSE(player->errorAlertForTesting());
}

TEST_F(EmulatorPlayerViewTest, TheControllersKeysAndSizeSheetIsReadableOverThePlayer) {
  show(writeGame("Red.gba", testroms::gameBoyAdvanceRom()));
  TALVO_WAIT_UNTIL(player->session().isReady());
  player->session().controller().setSettingsPage(VirtualControllerSettingsPage::mappings);
  Gtk::Widget* title = nullptr;
  TALVO_WAIT_UNTIL((title = testsupport::findWidget(*player, "virtualController.settingsTitle")) &&
                   title->get_mapped() && title->get_width() > 0);
  ASSERT_TRUE(testsupport::waitForPaintedFrame(*window));

  // The title's own rectangle, as drawn: its letters stand out from the sheet's face.
  const auto drawn = levels(*title);
  EXPECT_GT(drawn.brightest - drawn.darkest, 120) << "text and face differ (white on white would be 0)";
  // The form under it, its lists and frames, keeps the sheet's night face under the white text.
  auto* page = testsupport::findWidget(*player, "virtualController.mappingsPage");
  ASSERT_NE(page, nullptr);
  const auto form = levels(*page);
  EXPECT_LT(form.mean, 110) << "a light list under white text";
  EXPECT_GT(form.brightest - form.darkest, 120);
}

TEST_F(EmulatorPlayerViewTest, TheChosenSaveSlotStandsOutFromTheOthers) {
  show(writeGame("Red.gba", testroms::gameBoyAdvanceRom()));
  TALVO_WAIT_UNTIL(player->session().isReady());
  auto* slots = testsupport::findWidget(*player, "emulator.slot");
  ASSERT_NE(slots, nullptr);
  std::vector<Gtk::ToggleButton*> buttons;
  for (auto* child = slots->get_first_child(); child; child = child->get_next_sibling())
    if (auto* button = dynamic_cast<Gtk::ToggleButton*>(child)) buttons.push_back(button);
  ASSERT_EQ(buttons.size(), 3u);
  TALVO_WAIT_UNTIL(buttons[0]->get_mapped() && buttons[0]->get_active());
  const auto chosen = levels(*buttons[0]);
  const auto other = levels(*buttons[1]);
  EXPECT_GT(chosen.mean, other.mean + 15) << "the chosen segment's face is lighter";
}

TEST_F(EmulatorPlayerViewTest, TheFailedScreensCloseButtonClosesThePlayer) {
  show(writeGame("Broken.gba", std::string(64, 'y')));
  TALVO_WAIT_UNTIL(player->showsFailedState() && namedWidget<Gtk::Widget>(*player, "emulator.failed").get_mapped());
  auto* close = testsupport::findWidget(*player, "emulator.failedClose");
  ASSERT_NE(close, nullptr);
  TALVO_WAIT_UNTIL(close->get_mapped() && close->get_width() > 0);
  ASSERT_TRUE(clickOn(*close)) << "a real click through the X server";
  TALVO_WAIT_UNTIL(closed == 1);
}

} // namespace
} // namespace gameplayer
