#include "FakeAudioDevice.h"
#include "MprisTestPeer.h"
#include "SpeechControllerFixture.h"

#include "language/AppLanguage.h"
#include "readaloud/engine/AudioOutputDevices.h"
#include "readaloud/nowplaying/MprisNowPlayingService.h"
#include "readaloud/nowplaying/ReaderNowPlayingArtwork.h"
#include "readaloud/nowplaying/ReaderNowPlayingController.h"
#include "runtime/AppFolders.h"
#include "runtime/ScopedConnection.h"

#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <unistd.h>
#include <vector>

using namespace readaloudtest;
using readaloud::MprisNowPlayingService;
using readaloud::ReaderNowPlayingArtwork;
using readaloud::ReaderNowPlayingController;
using readaloud::ReaderNowPlayingStatus;
using Chapter = reader::ReaderNavigationChapter;

namespace {

// 700 UTF-16 units: 100 seconds at normal speed.
const std::string sevenHundred = std::string(699, 'a') + "\n";

// A desktop media client run as its own process while the main loop answers
// its calls: its standard output, or none when it failed or is not installed.
std::optional<std::string> runMediaClient(std::vector<const char*> arguments) {
  arguments.push_back(nullptr);
  GError* error = nullptr;
  GSubprocess* process = g_subprocess_newv(
      arguments.data(), GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE), &error);
  if (!process) {
    g_clear_error(&error);
    return std::nullopt;
  }
  struct Result {
    bool done = false;
    bool ok = false;
    std::string out;
  } result;
  g_subprocess_communicate_utf8_async(
      process, nullptr, nullptr,
      [](GObject* source, GAsyncResult* async, gpointer data) {
        auto* result = static_cast<Result*>(data);
        gchar* out = nullptr;
        result->ok = g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), async, &out, nullptr, nullptr) &&
                     g_subprocess_get_successful(G_SUBPROCESS(source));
        result->out = out ? out : "";
        g_free(out);
        result->done = true;
      },
      &result);
  const bool finished = testsupport::spinUntil([&] { return result.done; });
  if (!finished) g_subprocess_force_exit(process);
  testsupport::spinUntil([&] { return result.done; });
  g_object_unref(process);
  if (!result.ok) return std::nullopt;
  return result.out;
}

class NowPlayingTest : public SpeechControllerTest {
protected:
  void SetUp() override {
    SpeechControllerTest::SetUp();
    nowPlaying.setClock([this] { return now; });
  }
  void TearDown() override {
    SpeechControllerTest::TearDown();
    nowPlaying.setClock([] { return static_cast<double>(g_get_monotonic_time()) / 1e6; });
  }

  // A book of three 700-unit chapters, reading from the start.
  ReaderSpeechController& startBook(const std::string& title = "Book", int cover = 2) {
    auto& controller = make();
    controller.start({sevenHundred, sevenHundred, sevenHundred}, {{"One", 0}, {"Two", 1}, {"Three", 2}}, 0, 0, title,
                     cover);
    engine->started();
    return controller;
  }

  // The name this process's player holds. Suites share one session bus in CI,
  // so another process may hold the plain name and this one an instance name.
  std::string ownBusName() {
    testsupport::spinUntil([&] { return !nowPlaying.mprisBusName().empty(); });
    return nowPlaying.mprisBusName();
  }

  GVariant* metadataEntry(MprisTestPeer& peer, const char* key) {
    GVariant* metadata = peer.get("Metadata");
    if (!metadata) return nullptr;
    GVariant* value = g_variant_lookup_value(metadata, key, nullptr);
    g_variant_unref(metadata);
    return value;
  }

  std::string metadataString(MprisTestPeer& peer, const char* key) {
    GVariant* value = metadataEntry(peer, key);
    std::string text =
        value && g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)        ? g_variant_get_string(value, nullptr)
        : value && g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH) ? g_variant_get_string(value, nullptr)
                                                                           : "";
    if (value) g_variant_unref(value);
    return text;
  }

  double now = 1000;
  ReaderNowPlayingController& nowPlaying = ReaderNowPlayingController::shared();
};

} // namespace

TEST_F(NowPlayingTest, StateIsInSecondsHeardAtTheChosenSpeed) {
  runtime::UserDefaults::standard().setInteger("talvo.reader.tts.speed.v1", 150);
  auto& book = startBook();
  ASSERT_TRUE(nowPlaying.lastState());
  // 700 characters at 7 a second, read one and a half times as fast.
  EXPECT_NEAR(nowPlaying.lastState()->duration, 100 / 1.5, 1e-9);
  EXPECT_DOUBLE_EQ(nowPlaying.lastState()->rate, 1);
  EXPECT_EQ(nowPlaying.status(), ReaderNowPlayingStatus::playing);
  // The position runs on with the clock between publications and stops at the chapter's end.
  now += 10;
  EXPECT_DOUBLE_EQ(nowPlaying.position(), 10);
  now += 1000;
  EXPECT_NEAR(nowPlaying.position(), 100 / 1.5, 1e-9);
  book.pause();
  EXPECT_EQ(nowPlaying.status(), ReaderNowPlayingStatus::paused);
  EXPECT_DOUBLE_EQ(nowPlaying.lastState()->rate, 1);
}

TEST_F(NowPlayingTest, ProgressIsThrottledToOncePerIntervalWhileOtherChangesGoAtOnce) {
  startBook();
  int publications = 0;
  int statuses = 0;
  sigc::connection published = nowPlaying.stateChanged.connect([&] { ++publications; });
  sigc::connection statused = nowPlaying.statusChanged.connect([&] { ++statuses; });
  now += 2;
  engine->word(10, 1);
  now += 2;
  engine->word(20, 1);
  EXPECT_EQ(publications, 0);
  EXPECT_EQ(statuses, 2); // the status is set on every update
  now += 1;
  engine->word(30, 1);
  EXPECT_EQ(publications, 1);
  // A pause right after a throttled word publishes at once.
  now += 1;
  engine->word(40, 1);
  EXPECT_EQ(publications, 1);
  controllers.back()->pause();
  EXPECT_EQ(publications, 2);
  EXPECT_FALSE(nowPlaying.lastState()->isPlaying);
  published.disconnect();
  statused.disconnect();
}

TEST_F(NowPlayingTest, ForcedJumpsAreReportedAsSeeks) {
  auto& book = startBook();
  std::vector<double> seeks;
  sigc::connection seeked = nowPlaying.seeked.connect([&](double seconds) { seeks.push_back(seconds); });
  book.pause(); // no jump: the position is where the clock says
  EXPECT_TRUE(seeks.empty());
  book.moveChapter(1);
  ASSERT_EQ(seeks.size(), 1u);
  EXPECT_DOUBLE_EQ(seeks[0], 0);
  seeked.disconnect();
}

TEST_F(NowPlayingTest, PlayerPropertiesAndMetadataReachAPeer) {
  startBook("Moby Dick", 2);
  MprisTestPeer peer(ownBusName());
  ASSERT_TRUE(peer.isConnected());
  EXPECT_EQ(peer.string("Identity", "org.mpris.MediaPlayer2"), "Talvo Browser");
  EXPECT_FALSE(peer.boolean("CanQuit", "org.mpris.MediaPlayer2"));
  EXPECT_FALSE(peer.boolean("CanRaise", "org.mpris.MediaPlayer2"));
  EXPECT_FALSE(peer.boolean("HasTrackList", "org.mpris.MediaPlayer2"));
  EXPECT_EQ(peer.string("PlaybackStatus"), "Playing");
  EXPECT_EQ(metadataString(peer, "xesam:title"), "Moby Dick");
  EXPECT_EQ(metadataString(peer, "xesam:album"), "Talvo Browser");
  EXPECT_EQ(metadataString(peer, "mpris:trackid"), MprisNowPlayingService::trackID(nowPlaying.sessionID(), 0));
  GVariant* length = metadataEntry(peer, "mpris:length");
  ASSERT_TRUE(length);
  EXPECT_EQ(g_variant_get_int64(length), 100'000'000);
  g_variant_unref(length);
  GVariant* artists = metadataEntry(peer, "xesam:artist");
  ASSERT_TRUE(artists);
  {
    g_autofree const gchar** names = g_variant_get_strv(artists, nullptr);
    EXPECT_STREQ(names[0], "One");
  }
  g_variant_unref(artists);
  EXPECT_FALSE(peer.boolean("CanGoPrevious"));
  EXPECT_TRUE(peer.boolean("CanGoNext"));
  // Play and pause stay possible while playing: clients skip a player that says otherwise.
  EXPECT_TRUE(peer.boolean("CanPause"));
  EXPECT_TRUE(peer.boolean("CanPlay"));
  EXPECT_TRUE(peer.boolean("CanSeek"));
  // The artwork is a file of our cache, named without the title.
  const std::string art = metadataString(peer, "mpris:artUrl");
  EXPECT_EQ(art.rfind("file://", 0), 0u);
  EXPECT_EQ(art.find("Moby"), std::string::npos);
}

TEST_F(NowPlayingTest, AStartMidChapterReachesAPeerWithALengthOnlyOnceTheEnginesPaceIsKnown) {
  auto& book = make();
  book.start({sevenHundred, sevenHundred, sevenHundred}, {{"One", 0}, {"Two", 2}}, 1, 0, "Book", 2);
  engine->started();
  MprisTestPeer peer(ownBusName());
  EXPECT_EQ(metadataEntry(peer, "mpris:length"), nullptr) << "the skipped text's time is only a guess";
  EXPECT_FALSE(peer.boolean("CanSeek"));
  std::vector<double> seeks;
  runtime::ScopedConnection seeked = nowPlaying.seeked.connect([&](double seconds) { seeks.push_back(seconds); });
  // 63 characters in 3 seconds: the skipped 700 take a third of the guessed 100 seconds.
  engine->word(63, 1, 3.0);
  const double skipped = 700 / 21.0;
  GVariant* length = metadataEntry(peer, "mpris:length");
  ASSERT_TRUE(length);
  EXPECT_NEAR(static_cast<double>(g_variant_get_int64(length)) / 1e6, 2 * skipped, 1e-3);
  g_variant_unref(length);
  EXPECT_TRUE(peer.boolean("CanSeek"));
  GVariant* position = peer.get("Position");
  ASSERT_TRUE(position);
  EXPECT_NEAR(static_cast<double>(g_variant_get_int64(position)) / 1e6, skipped + 3, 1e-3);
  g_variant_unref(position);
  ASSERT_EQ(seeks.size(), 1u) << "the desktop is told where reading is";
  EXPECT_NEAR(seeks[0], skipped + 3, 1e-6);
}

TEST_F(NowPlayingTest, PeerCommandsDriveTheOwner) {
  auto& book = startBook();
  MprisTestPeer peer(ownBusName());
  EXPECT_EQ(peer.call("PlayPause"), "");
  TALVO_WAIT_UNTIL(book.isPausedByUser());
  EXPECT_EQ(peer.string("PlaybackStatus"), "Paused");
  EXPECT_TRUE(peer.boolean("CanPlay"));
  EXPECT_TRUE(peer.boolean("CanPause"));
  EXPECT_EQ(peer.call("Play"), "");
  TALVO_WAIT_UNTIL(!book.isPausedByUser());
  EXPECT_EQ(peer.call("Next"), "");
  TALVO_WAIT_UNTIL(book.currentChunkIndex() == 1);
  EXPECT_EQ(metadataString(peer, "mpris:trackid"), MprisNowPlayingService::trackID(nowPlaying.sessionID(), 1));
  EXPECT_EQ(peer.call("Previous"), "");
  TALVO_WAIT_UNTIL(book.currentChunkIndex() == 0);

  // SetPosition: only for the current track, finite and not negative; past the end it goes to the end.
  const std::string track = MprisNowPlayingService::trackID(nowPlaying.sessionID(), 0);
  const std::string stale = MprisNowPlayingService::trackID(nowPlaying.sessionID() + 7, 0);
  EXPECT_EQ(peer.call("SetPosition", g_variant_new("(ox)", stale.c_str(), gint64{50'000'000})), "");
  EXPECT_EQ(peer.call("SetPosition", g_variant_new("(ox)", track.c_str(), gint64{-1})), "");
  testsupport::spinFor(std::chrono::milliseconds(50));
  EXPECT_EQ(book.characterOffset(), 0);
  EXPECT_EQ(peer.call("SetPosition", g_variant_new("(ox)", track.c_str(), gint64{50'000'000})), "");
  TALVO_WAIT_UNTIL(book.characterOffset() == 350);
  EXPECT_EQ(peer.call("SetPosition", g_variant_new("(ox)", track.c_str(), gint64{900'000'000})), "");
  TALVO_WAIT_UNTIL(book.currentChunkIndex() == 1); // the chapter's end moves on to the next one

  // Nothing on the bus opens anything.
  for (const char* uri : {"file:///etc/passwd", "https://example.com/", ""}) {
    EXPECT_EQ(peer.call("OpenUri", g_variant_new("(s)", uri)), "org.freedesktop.DBus.Error.NotSupported") << uri;
  }
  // Writes to Rate are ignored.
  peer.call("Set", g_variant_new("(ssv)", "org.mpris.MediaPlayer2.Player", "Rate", g_variant_new_double(0)),
            "org.freedesktop.DBus.Properties");
  EXPECT_EQ(book.voices().speedValue(), 100);

  EXPECT_EQ(peer.call("Stop"), "");
  TALVO_WAIT_UNTIL(!book.isActive());
  EXPECT_EQ(peer.string("PlaybackStatus"), "Stopped");
  EXPECT_EQ(metadataString(peer, "xesam:title"), "");
  // After the stop commands are dropped.
  EXPECT_EQ(peer.call("Play"), "");
  testsupport::spinFor(std::chrono::milliseconds(50));
  EXPECT_FALSE(book.isActive());
}

TEST_F(NowPlayingTest, QueuedCommandsOfAnEarlierSessionOrOwnerAreDropped) {
  auto& first = startBook();
  nowPlaying.queueCommand(readaloud::ReaderNowPlayingCommand::of(readaloud::ReaderNowPlayingCommand::Kind::pause));
  // The same controller starts again before the command runs: a new session.
  first.start({sevenHundred}, {}, 0, 0, "Again", 0);
  testsupport::spinFor(std::chrono::milliseconds(50));
  EXPECT_FALSE(first.isPausedByUser());

  // A second reader takes over; a command queued for the first never reaches it.
  nowPlaying.queueCommand(readaloud::ReaderNowPlayingCommand::of(readaloud::ReaderNowPlayingCommand::Kind::stop));
  auto& second = startBook();
  EXPECT_FALSE(first.isActive());
  testsupport::spinFor(std::chrono::milliseconds(50));
  EXPECT_TRUE(second.isActive());

  // The owner is destroyed with a command in the queue.
  nowPlaying.queueCommand(readaloud::ReaderNowPlayingCommand::of(readaloud::ReaderNowPlayingCommand::Kind::pause));
  controllers.clear();
  EXPECT_FALSE(nowPlaying.hasOwner());
  testsupport::spinFor(std::chrono::milliseconds(50));
}

TEST_F(NowPlayingTest, RemovingTheSoundOutputPausesAndNothingResumes) {
  auto& book = startBook();
  nowPlaying.audioOutputRemoved();
  TALVO_WAIT_UNTIL(book.isPausedByUser());
  testsupport::spinFor(std::chrono::milliseconds(50));
  EXPECT_TRUE(book.isPausedByUser());
}

TEST_F(NowPlayingTest, OnlyRemovingTheDeviceReadingPlaysThroughPauses) {
  using readaloud::AudioOutputDevices;
  auto& book = startBook();
  // The sound output's sink as autoaudiosink leaves it: a bin around the real sink.
  GstElement* sink = gst_bin_new(nullptr);
  GstElement* pulse = gst_element_factory_make("pulsesink", nullptr);
  ASSERT_TRUE(pulse);
  g_object_set(pulse, "device", "headset", nullptr);
  gst_bin_add(GST_BIN(sink), pulse);
  gst_object_ref_sink(sink);
  AudioOutputDevices::add(sink);

  GstDevice* speakers = makeFakeAudioDevice("speakers");
  GstDevice* headset = makeFakeAudioDevice("headset");
  nowPlaying.audioDeviceRemoved(speakers);
  testsupport::spinFor(std::chrono::milliseconds(50));
  EXPECT_FALSE(book.isPausedByUser()) << "another device went away";
  nowPlaying.audioDeviceRemoved(headset);
  TALVO_WAIT_UNTIL(book.isPausedByUser());

  // A sink that names no device matches nothing.
  GstElement* unnamed = gst_element_factory_make("fakesink", nullptr);
  gst_object_ref_sink(unnamed);
  EXPECT_FALSE(AudioOutputDevices::sinkUses(unnamed, headset));

  AudioOutputDevices::remove(sink);
  EXPECT_FALSE(AudioOutputDevices::anyUses(headset));
  for (GstObject* object : {GST_OBJECT(sink), GST_OBJECT(unnamed), GST_OBJECT(speakers), GST_OBJECT(headset)})
    gst_object_unref(object);
}

TEST_F(NowPlayingTest, ArtworkIsDrawnOncePerCoverAndGoesWithTheSession) {
  auto& book = startBook("a/../b\nc", -4);
  ASSERT_TRUE(nowPlaying.artworkFile());
  const auto art = *nowPlaying.artworkFile();
  EXPECT_TRUE(std::filesystem::exists(art));
  EXPECT_EQ(art.parent_path(), runtime::AppFolders::caches() / "nowplaying");
  EXPECT_EQ(art.filename().string(), ReaderNowPlayingArtwork::fileName(0, "a/../b\nc")); // negative index as 0
  const auto written = std::filesystem::last_write_time(art);
  book.moveChapter(1);
  EXPECT_EQ(nowPlaying.artworkFile(), art);
  EXPECT_EQ(std::filesystem::last_write_time(art), written);
  book.stop();
  EXPECT_FALSE(nowPlaying.artworkFile());
  EXPECT_FALSE(std::filesystem::exists(art));
}

TEST_F(NowPlayingTest, ArtworkIsTheBooksGeneratedCover) {
  // The cover shows the title and the index's look; both change the picture.
  const auto cover = ReaderNowPlayingArtwork::png(3, "Moby Dick");
  EXPECT_NE(cover, ReaderNowPlayingArtwork::png(3, "Walden"));
  EXPECT_NE(cover, ReaderNowPlayingArtwork::png(4, "Moby Dick"));
  EXPECT_EQ(cover, ReaderNowPlayingArtwork::png(13, "Moby Dick")) << "ten looks, by index";
}

TEST_F(NowPlayingTest, ArtworkImagesArePngsOfTheirSize) {
  for (const auto& [bytes, size] : {std::pair{ReaderNowPlayingArtwork::png(3, "Title"), 492},
                                    std::pair{ReaderNowPlayingArtwork::fallbackPng(), 300}}) {
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    EXPECT_EQ(byteAt(16) << 24 | byteAt(17) << 16 | byteAt(18) << 8 | byteAt(19), size);
  }
}

TEST_F(NowPlayingTest, APrivateSessionSendsNeitherItsTitleNorACover) {
  auto& page = make();
  page.setPrivateSession(true);
  page.start({sevenHundred}, {{"Secret article", 0}}, 0, 0, "Secret page", 0);
  MprisTestPeer peer(ownBusName());
  EXPECT_FALSE(nowPlaying.artworkFile());
  EXPECT_EQ(metadataString(peer, "xesam:title"), AppLanguage::localized("tabs.privateTitle"));
  EXPECT_EQ(metadataString(peer, "mpris:artUrl"), "");
  GVariant* artists = metadataEntry(peer, "xesam:artist");
  ASSERT_TRUE(artists);
  {
    g_autofree const gchar** names = g_variant_get_strv(artists, nullptr);
    EXPECT_STREQ(names[0], "");
  }
  g_variant_unref(artists);
}

TEST_F(NowPlayingTest, ASecondProcessTakesAnInstanceName) {
  startBook();
  const std::string plain = MprisNowPlayingService::busName;
  const std::string own = ownBusName();
  if (own != plain) GTEST_SKIP() << "another process on this bus holds " << plain << "; this one took " << own;
  // A second player of this process id on its own connection stands for another process.
  MprisTestPeer other(plain);
  ASSERT_TRUE(other.isConnected());
  TALVO_WAIT_UNTIL(other.string("Identity", "org.mpris.MediaPlayer2") == "Talvo Browser");
  MprisNowPlayingService second(nowPlaying, other.bus());
  TALVO_WAIT_UNTIL(!second.ownedName().empty());
  EXPECT_EQ(second.ownedName(), plain + ".instance" + std::to_string(getpid()));
}

TEST_F(NowPlayingTest, AStandardClientReadsAndDrivesThePlayerWhilePlayingAndPaused) {
  gchar* installed = g_find_program_in_path("playerctl");
  if (!installed) GTEST_SKIP() << "playerctl is not installed (scripts/setup installs it)";
  g_free(installed);
  auto& book = startBook("Moby Dick", 2);
  const std::string prefix = "org.mpris.MediaPlayer2.";
  const std::string own = ownBusName();
  ASSERT_EQ(own.rfind(prefix, 0), 0u) << own;
  const std::string player = own.substr(prefix.size());
  // An instance name selects this process alone. The plain name also matches other suites' instance
  // names on the shared bus, so they are left out (leaving out a plain name would leave out its instances).
  const bool isInstance = player.find('.') != std::string::npos;
  const auto client = [&](std::vector<const char*> arguments) {
    std::string others;
    std::istringstream players(isInstance ? "" : runMediaClient({"playerctl", "--list-all"}).value_or(""));
    for (std::string name; std::getline(players, name);)
      if (name != player) others += (others.empty() ? "" : ",") + name;
    const std::string selected = "--player=" + player, ignored = "--ignore-player=" + others;
    std::vector<const char*> command{"playerctl", selected.c_str()};
    if (!others.empty()) command.push_back(ignored.c_str());
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runMediaClient(command);
  };
  const auto title = [&] { return client({"metadata", "xesam:title"}).value_or("(failed)"); };
  EXPECT_EQ(title(), "Moby Dick\n") << "while playing";
  ASSERT_TRUE(client({"play-pause"}));
  TALVO_WAIT_UNTIL(book.isPausedByUser());
  EXPECT_EQ(title(), "Moby Dick\n") << "while paused";
  EXPECT_EQ(client({"status"}).value_or(""), "Paused\n");
  ASSERT_TRUE(client({"play-pause"}));
  TALVO_WAIT_UNTIL(!book.isPausedByUser());
  ASSERT_TRUE(client({"next"}));
  TALVO_WAIT_UNTIL(book.currentChunkIndex() == 1);
  EXPECT_EQ(client({"metadata", "xesam:artist"}).value_or(""), "Two\n");
  ASSERT_TRUE(client({"position", "50"}));
  TALVO_WAIT_UNTIL(book.characterOffset() == 350);
  ASSERT_TRUE(client({"stop"}));
  TALVO_WAIT_UNTIL(!book.isActive());
  EXPECT_EQ(client({"status"}).value_or(""), "Stopped\n");
  // With nothing read there is nothing to show (the state change that clears
  // it may reach the bus after the status).
  EXPECT_TRUE(testsupport::spinUntil([&] { return !client({"metadata"}); }));
}
