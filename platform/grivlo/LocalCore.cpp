// The machine behind tq_emu_*, run inside the helper: one private core copy
// per handle, frames kept in the core's pixel format, sound collected per frame, and save
// states wrapped so that only states of the same core and ROM reach it.
#include "grivlo/LocalCore.h"

#include "grivlo/grivlo.h"

#include "grivlo/CoreLibrary.h"
#include "grivlo/LibretroInterface.h"
#include "grivlo/PictureFormat.h"
#include "grivlo/StateEnvelope.h"
#include "runtime/GLibOwnership.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace grivlo;
using grivlo::local::Emu;

namespace {

constexpr unsigned kMaxFrameSide = 512;
// A caller's picture target comes without a size, so this ties the limit to the room promised in
// LocalCore.h: 512 × 512 × 4 = 1,048,576 bytes.
static_assert(std::size_t(kMaxFrameSide) * kMaxFrameSide * 4 == grivlo::local::largestPictureBytes);
// Sound waiting to be read: about a third of a second at 48 kHz.
constexpr std::size_t kMaxQueuedAudioFrames = 16384;
// Header and payload together stay within 16 MiB.
constexpr std::uint64_t kMaxCoreStateBytes = 16u * 1024 * 1024 - StateEnvelope::headerSize;

struct SystemSetup {
  const char* coreFile;
  const char* romExtension;
};

// create checks the range of the system number first, so the default branch serves Game Boy
// Advance. The extension also names the ROM path given to the core, such as game.gbc.
SystemSetup setupFor(std::int32_t system) {
  switch (system) {
  case TQ_EMU_SYSTEM_NES: return {"nestopia_libretro.so", "nes"};
  case TQ_EMU_SYSTEM_GB: return {"mgba_libretro.so", "gb"};
  case TQ_EMU_SYSTEM_GBC: return {"mgba_libretro.so", "gbc"};
  default: return {"mgba_libretro.so", "gba"};
  }
}

std::map<std::string, std::string> optionsFor(std::int32_t system) {
  if (system == TQ_EMU_SYSTEM_NES) {
    // A fixed power-on RAM pattern keeps runs repeatable.
    return {{"nestopia_ram_power_state", "0x00"}};
  }
  // The core reads these through envGetVariable; a key that is not in the map is answered with
  // false and a null value. Borders are off so that the picture keeps the game's own size.
  std::map<std::string, std::string> options{
      {"mgba_use_bios", "OFF"},
      {"mgba_skip_bios", "ON"},
      {"mgba_sgb_borders", "OFF"},
      {"mgba_allow_opposing_directions", "no"},
  };
  // The console the user picked decides the hardware, not the cartridge's wish.
  if (system == TQ_EMU_SYSTEM_GB) options["mgba_gb_model"] = "Game Boy";
  if (system == TQ_EMU_SYSTEM_GBC) options["mgba_gb_model"] = "Game Boy Color";
  if (system == TQ_EMU_SYSTEM_GBA) options["mgba_gb_model"] = "Autodetect";
  return options;
}

// Game Boy cartridge types with battery-backed memory (header byte 0x147).
bool gameBoyCartridgeHasBattery(std::uint8_t type) {
  // A type outside this list makes batterySize answer 0, so battery data is neither saved nor
  // loaded: 0x13 passes, 0x12 does not.
  switch (type) {
  case 0x03:
  case 0x06:
  case 0x09:
  case 0x0D:
  case 0x0F:
  case 0x10:
  case 0x13:
  case 0x1B:
  case 0x1E:
  case 0x22:
  case 0xFF: return true;
  default: return false;
  }
}

// Keeps the ten known key bits and clears both keys of an opposing pair, so neither wins. A, Right
// and Left together, 0x31, become 0x01.
std::uint32_t sanitizeKeys(std::uint32_t mask) {
  mask &= 0x3FF;
  if ((mask & TQ_EMU_KEY_RIGHT) && (mask & TQ_EMU_KEY_LEFT)) mask &= ~std::uint32_t(TQ_EMU_KEY_RIGHT | TQ_EMU_KEY_LEFT);
  if ((mask & TQ_EMU_KEY_UP) && (mask & TQ_EMU_KEY_DOWN)) mask &= ~std::uint32_t(TQ_EMU_KEY_UP | TQ_EMU_KEY_DOWN);
  return mask;
}

// Console key mask bit → libretro joypad id, in mask bit order.
constexpr std::array<unsigned, 10> kJoypadIdForBit{
    libretro::joypadA,    libretro::joypadB,  libretro::joypadSelect, libretro::joypadStart, libretro::joypadRight,
    libretro::joypadLeft, libretro::joypadUp, libretro::joypadDown,   libretro::joypadR,     libretro::joypadL,
};

} // namespace

// The state of one machine. The core receives pointers into privateDirText, options, rom and
// romPath, so these must stay alive and unchanged until it is shut down. initialised and loaded
// record how far the start got, and destroy undoes just those steps.
struct grivlo::local::Emu {
  std::int32_t system = 0;
  std::unique_ptr<CoreLibrary> core;
  bool initialised = false;
  bool loaded = false;
  fs::path privateDir;
  bool ownsPrivateDir = false;
  std::string privateDirText;
  std::map<std::string, std::string> options;
  std::string version;
  std::string lastLogError;

  // An own copy, because the core is given a pointer to these bytes and the caller's buffer may be
  // gone after loadROM.
  std::vector<std::uint8_t> rom;
  std::string romPath;
  // Goes into the header of each saved state and is compared on loading.
  std::array<std::uint8_t, 32> romDigest{};
  // Stays true for the other systems and for ROMs too short to hold the type byte; there the
  // core's answer alone decides.
  bool batteryPossible = true;

  libretro::SystemAvInfo av{};
  int pixelFormat = libretro::pixel0RGB1555;
  // Used when there is no pictureTarget. Resizing may move it, so a pointer from pixels() should
  // not be kept across a frame.
  std::vector<std::uint8_t> pixels;
  // Belongs to the caller and must stay valid while the core can draw into it.
  std::uint8_t* pictureTarget = nullptr;
  const std::uint8_t* lastPicture = nullptr; // where the picture pixels() answers was drawn
  PictureFormat lastPictureFormat = PictureFormat::xrgb1555;
  unsigned width = 0;
  unsigned height = 0;
  bool pixelsValid = false;

  // Left and right samples alternate. audioStart counts samples, not frames, so it stays even;
  // what lies before it has been read or dropped.
  std::vector<std::int16_t> audio;
  std::size_t audioStart = 0;

  std::uint32_t keys = 0;
};

namespace {

// The core's callbacks carry no context: the handle being driven on this
// thread is the one every callback reports to.
thread_local Emu* currentEmu = nullptr;

// Must surround each call into the core, or the callbacks find no handle and their picture, sound
// and answers are lost. It puts back the previous handle and not null, so an inner scope leaves
// the outer one in force.
class CallScope {
public:
  explicit CallScope(Emu* emu) : previous(currentEmu) { currentEmu = emu; }
  ~CallScope() { currentEmu = previous; }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

private:
  Emu* previous;
};

void logMessage(libretro::LogLevel level, const char* format, ...) {
  Emu* emu = currentEmu;
  // Errors alone are kept, and each replaces the one before: loadROM reports the latest as its
  // reason.
  if (!emu || level < libretro::logError || !format) return;
  char buffer[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  emu->lastLogError = buffer;
  // Log lines usually end in a line break, which would be out of place in an error text.
  while (!emu->lastLogError.empty() && (emu->lastLogError.back() == '\n' || emu->lastLogError.back() == '\r'))
    emu->lastLogError.pop_back();
}

// Answers the core's questions from the current handle. False means unsupported or refused, and
// the core has to manage without.
bool environment(unsigned command, void* data) {
  Emu* emu = currentEmu;
  if (!emu) return false;
  switch (command) {
  // Allows the core to send a null picture for an unchanged frame, which videoRefresh treats as a
  // repeat.
  case libretro::envGetCanDupe:
    if (data) *static_cast<bool*>(data) = true;
    return true;
  // An unknown format is refused and the earlier one stays, so videoRefresh never has to read
  // pixels of a layout it cannot measure.
  case libretro::envSetPixelFormat: {
    if (!data) return false;
    const int format = *static_cast<const int*>(data);
    if (format != libretro::pixel0RGB1555 && format != libretro::pixelXRGB8888 && format != libretro::pixelRGB565)
      return false;
    emu->pixelFormat = format;
    return true;
  }
  // All three folders are the handle's private one, so the core's files stay apart from those of
  // other handles unless a caller shares a folder.
  case libretro::envGetSystemDirectory:
  case libretro::envGetSaveDirectory:
  case libretro::envGetCoreAssetsDirectory:
    if (!data) return false;
    *static_cast<const char**>(data) = emu->privateDirText.c_str();
    return true;
  case libretro::envGetVariable: {
    auto* variable = static_cast<libretro::Variable*>(data);
    if (!variable || !variable->key) return false;
    const auto found = emu->options.find(variable->key);
    if (found == emu->options.end()) {
      variable->value = nullptr;
      return false;
    }
    // The pointer leads into the map, which is filled in create and not changed afterwards, so the
    // core may keep it.
    variable->value = found->second.c_str();
    return true;
  }
  // Options are fixed once the handle exists, so there is never an update to fetch.
  case libretro::envGetVariableUpdate:
    if (data) *static_cast<bool*>(data) = false;
    return true;
  case libretro::envGetLogInterface:
    if (!data) return false;
    static_cast<libretro::LogCallback*>(data)->log = &logMessage;
    return true;
  // Nothing is restarted: fps, sampleRate and displayAspect read the new values at their next
  // call.
  case libretro::envSetSystemAvInfo:
    if (!data) return false;
    emu->av = *static_cast<const libretro::SystemAvInfo*>(data);
    return true;
  case libretro::envSetGeometry:
    if (!data) return false;
    emu->av.geometry = *static_cast<const libretro::GameGeometry*>(data);
    return true;
  // True invites the core to ask inputState for joypadMask, which saves one call per button.
  case libretro::envGetInputBitmasks: return true;
  case libretro::envGetLanguage:
    if (data) *static_cast<unsigned*>(data) = 0;
    return true;
  case libretro::envGetAudioVideoEnable:
    if (data) *static_cast<int*>(data) = 3;
    return true;
  case libretro::envGetFastForwarding:
    if (data) *static_cast<bool*>(data) = false;
    return true;
  // Matches inputState, which answers for port 0 only.
  case libretro::envGetInputMaxUsers:
    if (data) *static_cast<unsigned*>(data) = 1;
    return true;
  // Accepted with the data left unread; option values still come from optionsFor.
  case libretro::envSetVariables:
  case libretro::envSetInputDescriptors:
  case libretro::envSetControllerInfo:
  case libretro::envSetPerformanceLevel:
  case libretro::envSetMessage:
  case libretro::envSetRotation: return true;
  // Hardware rendering ends here too, so pictures arrive in plain memory that videoRefresh can
  // copy.
  default: return false;
  }
}

PictureFormat pictureFormatOf(int libretroFormat) {
  return libretroFormat == libretro::pixelXRGB8888 ? PictureFormat::xrgb8888
         : libretroFormat == libretro::pixelRGB565 ? PictureFormat::rgb565
                                                   : PictureFormat::xrgb1555;
}

// The handle's picture memory, with room for `bytes`.
std::uint8_t* pictureBuffer(Emu* emu, std::size_t bytes) {
  // The caller's memory is used without looking at bytes; the side limits in videoRefresh and
  // loadROM are what keep a picture inside it.
  if (emu->pictureTarget) return emu->pictureTarget;
  emu->pixels.resize(bytes);
  return emu->pixels.data();
}

// The picture is kept in the core's own format: whoever shows it converts it
// once, where it is cheapest.
void videoRefresh(const void* data, unsigned width, unsigned height, std::size_t pitch) {
  Emu* emu = currentEmu;
  if (!emu) return;
  if (!data) return; // the core repeats the previous frame
  const PictureFormat format = pictureFormatOf(emu->pixelFormat);
  const std::size_t rowBytes = std::size_t(width) * bytesPerPixel(format);
  // A pitch shorter than a row would make the copy read past the core's rows. After a rejected
  // picture pixels() answers null until a usable one arrives, while the size and format of the
  // last good one stay.
  if (width == 0 || height == 0 || width > kMaxFrameSide || height > kMaxFrameSide || pitch < rowBytes) {
    emu->pixelsValid = false;
    return;
  }
  emu->width = width;
  emu->height = height;
  emu->lastPictureFormat = format;
  std::uint8_t* picture = pictureBuffer(emu, rowBytes * height);
  const auto* source = static_cast<const std::uint8_t*>(data);
  // Cores often draw into a wider buffer. At 240 pixels of 2 bytes a row is 480 bytes; with a
  // pitch of 512 the row copy leaves out 32 bytes of padding, so the stored rows are packed.
  if (pitch == rowBytes)
    std::memcpy(picture, source, rowBytes * height);
  else
    for (unsigned y = 0; y < height; ++y) std::memcpy(picture + y * rowBytes, source + y * pitch, rowBytes);
  // Kept apart from pictureTarget, because the target may have been switched by the time the core
  // repeats this frame.
  emu->lastPicture = picture;
  emu->pixelsValid = true;
}

// Appends frames of two samples each and, past the limit, drops the oldest sound, so a reader that
// stalls comes back to recent sound and memory stays bounded.
void queueAudio(Emu* emu, const std::int16_t* samples, std::size_t frames) {
  auto& audio = emu->audio;
  // Removing the used front moves the rest down. Waiting until it makes up at least half means no
  // erase moves more samples than it removes.
  if (emu->audioStart > 0 && emu->audioStart * 2 >= audio.size()) {
    audio.erase(audio.begin(), audio.begin() + static_cast<std::ptrdiff_t>(emu->audioStart));
    emu->audioStart = 0;
  }
  audio.insert(audio.end(), samples, samples + frames * 2);
  const std::size_t queuedFrames = (audio.size() - emu->audioStart) / 2;
  // With 16,000 frames waiting and 800 added, 16,800 are queued: 416 too many, so the start moves
  // on by 832 samples.
  if (queuedFrames > kMaxQueuedAudioFrames) emu->audioStart += (queuedFrames - kMaxQueuedAudioFrames) * 2;
}

void audioSample(std::int16_t left, std::int16_t right) {
  if (Emu* emu = currentEmu) {
    const std::int16_t frame[2] = {left, right};
    queueAudio(emu, frame, 1);
  }
}

// Reports the whole batch as taken even when it was dropped, so the core does not send the rest
// again.
std::size_t audioSampleBatch(const std::int16_t* data, std::size_t frames) {
  if (Emu* emu = currentEmu; emu && data) queueAudio(emu, data, frames);
  return frames;
}

// Nothing to fetch: setKeys has stored the keys before the frame runs. The core still needs a
// function to call.
void inputPoll() {}

// The low byte of device is its basic type, so joypad variants with higher bits set are answered
// as well.
std::int16_t inputState(unsigned port, unsigned device, unsigned, unsigned id) {
  Emu* emu = currentEmu;
  if (!emu || port != 0 || (device & 0xFF) != libretro::deviceJoypad) return 0;
  // The key mask and the libretro ids order the buttons differently, so bits are moved one by one:
  // A and Right, 0x11, set bits 8 and 7 and give 0x180.
  if (id == libretro::joypadMask) {
    std::uint32_t buttons = 0;
    for (std::size_t bit = 0; bit < kJoypadIdForBit.size(); ++bit)
      if (emu->keys & (1u << bit)) buttons |= 1u << kJoypadIdForBit[bit];
    return static_cast<std::int16_t>(buttons);
  }
  // Buttons these consoles lack, such as X and Y, are not in the table and read as released.
  for (std::size_t bit = 0; bit < kJoypadIdForBit.size(); ++bit)
    if (kJoypadIdForBit[bit] == id) return (emu->keys & (1u << bit)) ? 1 : 0;
  return 0;
}

// Cuts the text to fit and always ends it: with a capacity of 8, seven bytes and the terminator
// are written. Without a buffer it does nothing.
void writeError(char* error, std::size_t capacity, const std::string& message) {
  if (!error || capacity == 0) return;
  const std::size_t n = std::min(message.size(), capacity - 1);
  std::memcpy(error, message.data(), n);
  error[n] = '\0';
}

// out needs room for 32 bytes. Empty input skips the loop and gives the digest of no data.
void sha256(const std::uint8_t* data, std::size_t length, std::uint8_t* out) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  // GChecksum takes a signed length; feed large buffers in pieces.
  constexpr std::size_t piece = 1u << 30;
  for (std::size_t offset = 0; offset < length; offset += piece)
    g_checksum_update(checksum, data + offset, static_cast<gssize>(std::min(piece, length - offset)));
  gsize size = 32;
  g_checksum_get_digest(checksum, out, &size);
  g_checksum_free(checksum);
}

// Needs a loaded game, which the callers check. The size is asked for each time and not stored, as
// a core may report another one later.
std::size_t coreStateSize(Emu* emu) {
  CallScope scope(emu);
  return emu->core->entry().serializeSize();
}

} // namespace

namespace grivlo::local {

// Makes the core copy first, then the folder and options, and only then calls into the core, which
// may ask for both at once. Null means a bad system number, a core that did not load or no
// temporary folder; a handle made halfway is freed on return.
Emu* create(std::int32_t system, const CreateOptions& options) {
  if (system < TQ_EMU_SYSTEM_NES || system > TQ_EMU_SYSTEM_GBA) return nullptr;
  const SystemSetup setup = setupFor(system);
  auto emu = std::make_unique<Emu>();
  emu->system = system;
  emu->core = CoreLibrary::loadPrivateCopy(coreDirectory() / setup.coreFile);
  if (!emu->core) return nullptr;

  if (options.privateDir.empty()) {
    const runtime::GLibText dir(g_dir_make_tmp("grivlo-XXXXXX", nullptr));
    if (!dir) return nullptr;
    emu->privateDir = dir.get();
    // Set for a folder made here only, so destroy leaves a caller's folder alone.
    emu->ownsPrivateDir = true;
  } else {
    emu->privateDir = options.privateDir;
  }
  emu->privateDirText = emu->privateDir.string();
  emu->pictureTarget = options.pictureTarget;
  emu->options = optionsFor(system);

  // The core file is loaded and the folder exists by now, so neither step is touched by what the
  // hook changes in the process.
  if (options.beforeCoreStarts) options.beforeCoreStarts();
  const auto& entry = emu->core->entry();
  // Opened before setEnvironment, which may already call environment.
  CallScope scope(emu.get());
  entry.setEnvironment(&environment);
  entry.setVideoRefresh(&videoRefresh);
  entry.setAudioSample(&audioSample);
  entry.setAudioSampleBatch(&audioSampleBatch);
  entry.setInputPoll(&inputPoll);
  entry.setInputState(&inputState);
  entry.init();
  emu->initialised = true;

  libretro::SystemInfo info{};
  entry.getSystemInfo(&info);
  emu->version = std::string(info.libraryName ? info.libraryName : "core") + " " +
                 (info.libraryVersion ? info.libraryVersion : "unknown");
  while (!emu->version.empty() && g_ascii_isspace(emu->version.back())) emu->version.pop_back();
  // From here the caller owns the handle and has to give it to destroy.
  return emu.release();
}

// Runs the start backwards: game, core, library, folder, handle. The core may use the ROM and the
// strings until deinit returns, so the handle's memory goes last.
void destroy(Emu* emu) {
  if (!emu) return;
  if (emu->core) {
    CallScope scope(emu);
    if (emu->loaded) emu->core->entry().unloadGame();
    if (emu->initialised) emu->core->entry().deinit();
  }
  emu->core.reset();
  if (emu->ownsPrivateDir) {
    // With an error code a failed removal does not throw, and the handle is still freed.
    std::error_code ec;
    fs::remove_all(emu->privateDir, ec);
  }
  delete emu;
}

// Takes one game per handle. On failure it answers 0 with a reason in error, and the handle stays
// without a game, so another ROM can be tried.
std::int32_t loadROM(Emu* emu, const std::uint8_t* rom, std::size_t length, char* error, std::size_t errorCapacity) {
  if (!emu) return 0;
  if (emu->loaded) {
    writeError(error, errorCapacity, "a game is already loaded");
    return 0;
  }
  // Null with length 0 passes as an empty ROM, and the core decides whether to take it.
  if (!rom && length > 0) {
    writeError(error, errorCapacity, "no ROM bytes");
    return 0;
  }
  emu->rom.assign(rom, rom + length);
  const auto& entry = emu->core->entry();
  CallScope scope(emu);

  libretro::SystemInfo info{};
  entry.getSystemInfo(&info);
  emu->romPath = (emu->privateDir / (std::string("game.") + setupFor(emu->system).romExtension)).string();
  // Other cores read the bytes from memory and get the path as a name only, with no file written.
  if (info.needFullPath) {
    if (!g_file_set_contents(emu->romPath.c_str(), reinterpret_cast<const gchar*>(emu->rom.data()),
                             static_cast<gssize>(emu->rom.size()), nullptr)) {
      ::writeError(error, errorCapacity, "cannot hand the ROM to the core");
      return 0;
    }
  }

  // Gives an empty ROM a pointer that is not null.
  static const std::uint8_t empty = 0;
  libretro::GameInfo game{emu->romPath.c_str(), emu->rom.empty() ? &empty : emu->rom.data(), emu->rom.size(), nullptr};
  // Otherwise an older log message could be reported as the reason for this refusal.
  emu->lastLogError.clear();
  if (!entry.loadGame(&game)) {
    writeError(error, errorCapacity,
               emu->lastLogError.empty() ? std::string("the core refused the ROM") : emu->lastLogError);
    emu->rom.clear();
    return 0;
  }
  emu->loaded = true;
  entry.setControllerPortDevice(0, libretro::deviceJoypad);
  // Asked after loadGame, because size and timing can depend on the game.
  entry.getSystemAvInfo(&emu->av);
  sha256(emu->rom.data(), emu->rom.size(), emu->romDigest.data());
  // Reading index 0x147 takes at least 328 bytes.
  if ((emu->system == TQ_EMU_SYSTEM_GB || emu->system == TQ_EMU_SYSTEM_GBC) && emu->rom.size() > 0x147)
    emu->batteryPossible = gameBoyCartridgeHasBattery(emu->rom[0x147]);

  // Until the core draws its first picture, show black at the game's size.
  emu->width = std::clamp(emu->av.geometry.baseWidth, 1u, kMaxFrameSide);
  // A reported 0 becomes 1 and anything above 512 becomes 512, so the black picture fits the
  // memory it is written to.
  emu->height = std::clamp(emu->av.geometry.baseHeight, 1u, kMaxFrameSide);
  // Read this late because a core may choose its format while it loads the game.
  emu->lastPictureFormat = pictureFormatOf(emu->pixelFormat);
  const std::size_t pictureBytes = std::size_t(emu->width) * emu->height * bytesPerPixel(emu->lastPictureFormat);
  std::uint8_t* picture = pictureBuffer(emu, pictureBytes);
  std::memset(picture, 0, pictureBytes); // black in every core format
  emu->lastPicture = picture;
  emu->pixelsValid = true;
  return 1;
}

double fps(Emu* emu) { return emu && emu->loaded ? emu->av.timing.fps : 0.0; }

// Rounds to whole hertz, 44099.6 to 44100. Values that are not finite, not positive or 1e7 and
// above give 0, so the cast cannot overflow.
std::int32_t sampleRate(Emu* emu) {
  if (!emu || !emu->loaded) return 0;
  const double rate = emu->av.timing.sampleRate;
  return std::isfinite(rate) && rate > 0 && rate < 1e7 ? static_cast<std::int32_t>(std::lround(rate)) : 0;
}

// The text belongs to the handle and ends with it.
const char* coreVersion(Emu* emu) { return emu ? emu->version.c_str() : ""; }

// Prefers the core's own ratio and falls back to the picture's sides: 160 × 144 gives about 1.11.
double displayAspect(Emu* emu) {
  if (!emu || !emu->loaded) return 0.0;
  const auto& geometry = emu->av.geometry;
  if (std::isfinite(geometry.aspectRatio) && geometry.aspectRatio > 0) return geometry.aspectRatio;
  if (geometry.baseWidth > 0 && geometry.baseHeight > 0) return double(geometry.baseWidth) / geometry.baseHeight;
  return 0.0;
}

// The keys stay held over the following frames until the next call, and may be set before a game
// is loaded.
std::int32_t setKeys(Emu* emu, std::uint32_t mask) {
  if (!emu) return 0;
  emu->keys = sanitizeKeys(mask);
  return 1;
}

// The core calls back for picture, sound and keys while run is under way, so results are ready on
// return. 1 means the frame ran, not that a new picture was drawn.
std::int32_t runFrame(Emu* emu) {
  if (!emu || !emu->loaded) return 0;
  CallScope scope(emu);
  emu->core->entry().run();
  return 1;
}

// Null is ignored, so a handle with a target does not go back to its own memory.
void setPictureTarget(Emu* emu, std::uint8_t* target) {
  if (emu && target) emu->pictureTarget = target;
}

const std::uint8_t* pixels(Emu* emu) {
  if (!emu || !emu->loaded || !emu->pixelsValid) return nullptr;
  return emu->lastPicture;
}

PictureFormat pictureFormat(Emu* emu) { return emu ? emu->lastPictureFormat : PictureFormat::xrgb1555; }

// Both sides belong to the last accepted picture, or to the black one from loadROM, and not to the
// core's latest geometry.
std::int32_t width(Emu* emu) { return emu && emu->loaded ? static_cast<std::int32_t>(emu->width) : 0; }
std::int32_t height(Emu* emu) { return emu && emu->loaded ? static_cast<std::int32_t>(emu->height) : 0; }

// Hands out the oldest frames first and removes them from the queue. It answers the number copied,
// which may be less than asked for, or 0.
std::int64_t readAudio(Emu* emu, std::int16_t* buffer, std::int64_t maxFrames) {
  if (!emu || !buffer || maxFrames <= 0) return 0;
  const std::size_t queued = (emu->audio.size() - emu->audioStart) / 2;
  const std::size_t count = std::min<std::size_t>(queued, static_cast<std::size_t>(maxFrames));
  std::memcpy(buffer, emu->audio.data() + emu->audioStart, count * 2 * sizeof(std::int16_t));
  emu->audioStart += count * 2;
  // Once all is read the buffer starts afresh, which spares queueAudio an erase.
  if (emu->audioStart == emu->audio.size()) {
    emu->audio.clear();
    emu->audioStart = 0;
  }
  return static_cast<std::int64_t>(count);
}

// 0 means that no state can be saved now: no game, a core without states or one above the limit.
std::uint64_t stateSize(Emu* emu) {
  if (!emu || !emu->loaded) return 0;
  const std::size_t payload = coreStateSize(emu);
  if (payload == 0 || payload > kMaxCoreStateBytes) return 0;
  return StateEnvelope::headerSize + payload;
}

// size must equal what stateSize would answer at this moment, so ask right before saving. After a
// failure the buffer may be partly written.
std::int32_t saveState(Emu* emu, std::uint8_t* buffer, std::uint64_t size) {
  if (!emu || !emu->loaded || !buffer) return 0;
  const std::size_t payload = coreStateSize(emu);
  if (payload == 0 || payload > kMaxCoreStateBytes || size != StateEnvelope::headerSize + payload) return 0;
  {
    CallScope scope(emu);
    if (!emu->core->entry().serialize(buffer + StateEnvelope::headerSize, payload)) return 0;
  }
  // Written last, because the header is made from the finished payload that follows it.
  StateEnvelope::writeHeader(buffer, static_cast<std::uint32_t>(emu->system), emu->romDigest.data(),
                             buffer + StateEnvelope::headerSize, payload);
  return 1;
}

// The envelope is checked against system, ROM digest and size before the core sees a byte, so a
// foreign state leaves the machine untouched.
std::int32_t loadState(Emu* emu, const std::uint8_t* state, std::uint64_t length) {
  if (!emu || !emu->loaded || !state) return 0;
  const auto payload = StateEnvelope::checkedPayload(state, length, static_cast<std::uint32_t>(emu->system),
                                                     emu->romDigest.data(), kMaxCoreStateBytes);
  if (!payload) return 0;

  // A core may refuse a state half-way; keep the running machine to put back.
  const std::size_t currentSize = coreStateSize(emu);
  std::vector<std::uint8_t> previous(currentSize);
  CallScope scope(emu);
  const auto& entry = emu->core->entry();
  // A core that cannot save its present state still gets the new one, but then there is nothing to
  // put back if it refuses.
  const bool havePrevious = currentSize > 0 && entry.serialize(previous.data(), previous.size());
  if (entry.unserialize(payload->data, payload->size)) return 1;
  if (havePrevious) entry.unserialize(previous.data(), previous.size());
  return 0;
}

// Asks for the memory as well as its size, since a size without memory could not be copied. 0
// means no battery.
std::int64_t batterySize(Emu* emu) {
  if (!emu || !emu->loaded || !emu->batteryPossible) return 0;
  CallScope scope(emu);
  const auto& entry = emu->core->entry();
  if (!entry.getMemoryData(libretro::memorySaveRam)) return 0;
  return static_cast<std::int64_t>(entry.getMemorySize(libretro::memorySaveRam));
}

std::int32_t saveBattery(Emu* emu, std::uint8_t* buffer, std::int64_t size) {
  // batterySize also covers a missing game. An exact match keeps the copy within both the buffer
  // and the core's memory.
  if (!emu || !buffer || size <= 0 || size != batterySize(emu)) return 0;
  CallScope scope(emu);
  const void* memory = emu->core->entry().getMemoryData(libretro::memorySaveRam);
  if (!memory) return 0;
  std::memcpy(buffer, memory, static_cast<std::size_t>(size));
  return 1;
}

std::int32_t loadBattery(Emu* emu, const std::uint8_t* battery, std::uint64_t length) {
  const std::int64_t size = batterySize(emu);
  // Shorter is fine: a Game Boy Advance core reports its largest save area
  // until the game shows which kind of save memory it uses.
  if (!battery || size <= 0 || length == 0 || length > static_cast<std::uint64_t>(size)) return 0;
  CallScope scope(emu);
  void* memory = emu->core->entry().getMemoryData(libretro::memorySaveRam);
  if (!memory) return 0;
  // Writes only length bytes; the rest of the core's save memory keeps what it held.
  std::memcpy(memory, battery, static_cast<std::size_t>(length));
  return 1;
}

} // namespace grivlo::local
