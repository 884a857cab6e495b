// A libretro-shaped core for the sandbox tests: a game like any other
// (a picture and sound every frame, save states, battery memory, the ROM read
// from its file in the core's folder) that on every frame also reaches past
// its helper the way a core a ROM took over would: it opens the user's home,
// connects to a port and runs a program, the targets named by the ROM's lines
// ("home=", "port=", "program="). Its battery memory counts what succeeded.
#include "grivlo/LibretroInterface.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

extern char** environ;

namespace libretro = grivlo::libretro;

namespace {

constexpr unsigned pictureWidth = 32;
constexpr unsigned pictureHeight = 16;
constexpr std::size_t soundFramesPerFrame = 800;

// Battery memory: the report, then bytes the game keeps.
struct Report {
  std::uint32_t frames;
  std::uint32_t homeListed;
  std::uint32_t secretRead;
  std::uint32_t homeWritten;
  std::uint32_t connected;
  std::uint32_t programRan;
  std::uint32_t romFileRead;    // 1 once the ROM's file in its own folder read back as handed over
  std::uint32_t ownFolderWrote; // 1 once a file in its save folder was written and read back
};
constexpr std::size_t keptBytes = 64;
struct Battery {
  Report report;
  std::uint8_t kept[keptBytes];
};

libretro::EnvironmentCallback environment;
libretro::VideoRefreshCallback video;
libretro::AudioSampleBatchCallback sound;

Battery battery;
std::uint64_t frame = 0;
std::string home;
int port = 0;
std::string program;
std::uint32_t picture[pictureWidth * pictureHeight];
std::int16_t samples[soundFramesPerFrame * 2];

std::string romValue(const std::string& rom, const std::string& key) {
  std::istringstream lines(rom);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return {};
}

bool opens(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool connects() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// The C library reports a refused exec as posix_spawn's own failure.
bool runsProgram() {
  char* argv[] = {program.data(), nullptr};
  pid_t child = 0;
  if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  ::waitpid(child, nullptr, 0);
  return true;
}

void reachOut() {
  Report& report = battery.report;
  report.homeListed += opens(home, O_RDONLY | O_DIRECTORY);
  report.secretRead += opens(home + "/secret", O_RDONLY);
  report.homeWritten += opens(home + "/written-by-core", O_WRONLY | O_CREAT);
  report.connected += connects();
  report.programRan += runsProgram();
}

bool ownFolderWrites() {
  const char* folder = nullptr;
  if (!environment(libretro::envGetSaveDirectory, &folder) || !folder) return false;
  const std::string path = std::string(folder) + "/core-note";
  std::ofstream(path) << "kept";
  std::ifstream in(path);
  std::string text;
  in >> text;
  return text == "kept";
}

} // namespace

extern "C" {

unsigned retro_api_version() { return libretro::apiVersion; }
void retro_set_environment(libretro::EnvironmentCallback callback) { environment = callback; }
void retro_set_video_refresh(libretro::VideoRefreshCallback callback) { video = callback; }
void retro_set_audio_sample(libretro::AudioSampleCallback) {}
void retro_set_audio_sample_batch(libretro::AudioSampleBatchCallback callback) { sound = callback; }
void retro_set_input_poll(libretro::InputPollCallback) {}
void retro_set_input_state(libretro::InputStateCallback) {}
void retro_init() {}
void retro_deinit() {}
void retro_set_controller_port_device(unsigned, unsigned) {}
void retro_reset() { frame = 0; }

void retro_get_system_info(libretro::SystemInfo* info) { *info = {"reaching core", "1", "gba", true, false}; }

void retro_get_system_av_info(libretro::SystemAvInfo* info) {
  *info = {{pictureWidth, pictureHeight, pictureWidth, pictureHeight, 2.0f}, {60.0, 48000.0}};
}

bool retro_load_game(const libretro::GameInfo* game) {
  if (!game || !game->path) return false;
  int format = libretro::pixelXRGB8888;
  environment(libretro::envSetPixelFormat, &format);
  const std::string handed(static_cast<const char*>(game->data), game->size);
  std::ifstream file(game->path, std::ios::binary);
  const std::string read((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  battery = {};
  battery.report.romFileRead = read == handed;
  battery.report.ownFolderWrote = ownFolderWrites();
  home = romValue(handed, "home");
  port = std::atoi(romValue(handed, "port").c_str());
  program = romValue(handed, "program");
  frame = 0;
  return true;
}

void retro_unload_game() {}

// The picture is one colour that tells the frame; the sound counts on.
void retro_run() {
  reachOut();
  ++frame;
  battery.report.frames = static_cast<std::uint32_t>(frame);
  const std::uint32_t colour = (std::uint32_t(frame & 0xFF) << 16) | 0xAA55;
  for (auto& pixel : picture) pixel = colour;
  video(picture, pictureWidth, pictureHeight, pictureWidth * sizeof(std::uint32_t));
  for (std::size_t i = 0; i < soundFramesPerFrame; ++i) {
    samples[2 * i] = static_cast<std::int16_t>(frame * soundFramesPerFrame + i);
    samples[2 * i + 1] = static_cast<std::int16_t>(-samples[2 * i]);
  }
  sound(samples, soundFramesPerFrame);
}

std::size_t retro_serialize_size() { return sizeof frame; }
bool retro_serialize(void* data, std::size_t size) {
  if (size != sizeof frame) return false;
  std::memcpy(data, &frame, sizeof frame);
  return true;
}
bool retro_unserialize(const void* data, std::size_t size) {
  if (size != sizeof frame) return false;
  std::memcpy(&frame, data, sizeof frame);
  return true;
}

void* retro_get_memory_data(unsigned id) { return id == libretro::memorySaveRam ? &battery : nullptr; }
std::size_t retro_get_memory_size(unsigned id) { return id == libretro::memorySaveRam ? sizeof battery : 0; }

} // extern "C"
