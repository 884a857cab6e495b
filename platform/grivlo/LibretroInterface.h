/*
 * Constants, plain structs and function pointer types form a binary contract with cores that are
 * built separately and loaded at run time. The frontend hands its callbacks to the set entries of
 * CoreEntryPoints and then calls init, loadGame and run; the core answers by calling back for
 * settings, pictures, sound and keys. Numbers, field order and field types must stay as they are,
 * because a mismatch shows up as wrong data and not as a compile error.
 */
#pragma once
// The subset of the libretro core interface that Grivlo drives, declared here
// from the published API: the entry points a core exports, the callbacks it
// calls back into, and the environment commands we answer.
#include <cstddef>
#include <cstdint>

namespace grivlo::libretro {

constexpr unsigned apiVersion = 1;

constexpr unsigned deviceJoypad = 1;
// Joypad button ids.
constexpr unsigned joypadB = 0;
// Each id is also the button's bit position in the mask form of the answer: B (0) and A (8) held
// together read as 0x101.
constexpr unsigned joypadY = 1;
constexpr unsigned joypadSelect = 2;
constexpr unsigned joypadStart = 3;
constexpr unsigned joypadUp = 4;
constexpr unsigned joypadDown = 5;
constexpr unsigned joypadLeft = 6;
constexpr unsigned joypadRight = 7;
constexpr unsigned joypadA = 8;
constexpr unsigned joypadX = 9;
constexpr unsigned joypadL = 10;
constexpr unsigned joypadR = 11;
// Asks for every button at once as a bit mask (when the frontend offers bit masks).
constexpr unsigned joypadMask = 256;

constexpr unsigned memorySaveRam = 0;

// A core picks one of these with envSetPixelFormat. Until it does, 0 applies, so a new handle
// starts with pixel0RGB1555.
enum PixelFormat : int {
  pixel0RGB1555 = 0,
  pixelXRGB8888 = 1,
  pixelRGB565 = 2,
};

enum LogLevel : int { logDebug = 0, logInfo, logWarn, logError };

// This bit is part of the number the core sends: envGetInputBitmasks is compared as 0x10033, not
// as 51.
constexpr unsigned environmentExperimental = 0x10000;

// Environment commands.
enum : unsigned {
  envSetRotation = 1,
  envGetOverscan = 2,
  envGetCanDupe = 3,
  envSetMessage = 6,
  envShutdown = 7,
  envSetPerformanceLevel = 8,
  envGetSystemDirectory = 9,
  envSetPixelFormat = 10,
  envSetInputDescriptors = 11,
  envSetKeyboardCallback = 12,
  envSetHwRender = 14,
  envGetVariable = 15,
  envSetVariables = 16,
  envGetVariableUpdate = 17,
  envSetSupportNoGame = 18,
  envGetLibretroPath = 19,
  envGetRumbleInterface = 23,
  envGetInputDeviceCapabilities = 24,
  envGetLogInterface = 27,
  envGetPerfInterface = 28,
  envGetCoreAssetsDirectory = 30,
  envGetSaveDirectory = 31,
  envSetSystemAvInfo = 32,
  envSetControllerInfo = 35,
  envSetGeometry = 37,
  envGetUsername = 38,
  envGetLanguage = 39,
  envGetAudioVideoEnable = 47 | environmentExperimental,
  envGetFastForwarding = 49 | environmentExperimental,
  envGetInputBitmasks = 51 | environmentExperimental,
  envGetCoreOptionsVersion = 52,
  envSetCoreOptions = 53,
  envSetCoreOptionsIntl = 54,
  envSetCoreOptionsDisplay = 55,
  envGetMessageInterfaceVersion = 59,
  envGetInputMaxUsers = 61,
  envSetCoreOptionsV2 = 67,
  envSetCoreOptionsV2Intl = 68,
  envSetCoreOptionsUpdateDisplayCallback = 69,
};

// The core fills this in and keeps owning the strings. needFullPath means the core opens the ROM
// by its path, so the file must exist before loadGame.
struct SystemInfo {
  const char* libraryName;
  const char* libraryVersion;
  const char* validExtensions;
  bool needFullPath;
  bool blockExtract;
};

struct GameGeometry {
  unsigned baseWidth;
  unsigned baseHeight;
  unsigned maxWidth;
  unsigned maxHeight;
  float aspectRatio;
};

struct SystemTiming {
  double fps;
  double sampleRate;
};

// Valid once a game is loaded. A core may later replace all of it with envSetSystemAvInfo, or the
// geometry alone with envSetGeometry.
struct SystemAvInfo {
  GameGeometry geometry;
  SystemTiming timing;
};

struct GameInfo {
  const char* path;
  const void* data;
  std::size_t size;
  const char* meta;
};

// For envGetVariable the core sets key and the frontend answers in value, with a string that must
// outlive the call.
struct Variable {
  const char* key;
  const char* value;
};

using LogPrintf = void (*)(LogLevel level, const char* format, ...);
struct LogCallback {
  LogPrintf log;
};

using EnvironmentCallback = bool (*)(unsigned command, void* data);
using VideoRefreshCallback = void (*)(const void* data, unsigned width, unsigned height, std::size_t pitch);
using AudioSampleCallback = void (*)(std::int16_t left, std::int16_t right);
using AudioSampleBatchCallback = std::size_t (*)(const std::int16_t* data, std::size_t frames);
using InputPollCallback = void (*)();
using InputStateCallback = std::int16_t (*)(unsigned port, unsigned device, unsigned index, unsigned id);

// The entry points every core exports, looked up by name.
struct CoreEntryPoints {
  // Has to be set before init, since a core may ask for folders and options from either call.
  void (*setEnvironment)(EnvironmentCallback);
  void (*setVideoRefresh)(VideoRefreshCallback);
  void (*setAudioSample)(AudioSampleCallback);
  void (*setAudioSampleBatch)(AudioSampleBatchCallback);
  void (*setInputPoll)(InputPollCallback);
  void (*setInputState)(InputStateCallback);
  void (*init)();
  void (*deinit)();
  unsigned (*apiVersion)();
  void (*getSystemInfo)(SystemInfo*);
  void (*getSystemAvInfo)(SystemAvInfo*);
  void (*setControllerPortDevice)(unsigned port, unsigned device);
  void (*reset)();
  void (*run)();
  std::size_t (*serializeSize)();
  bool (*serialize)(void* data, std::size_t size);
  bool (*unserialize)(const void* data, std::size_t size);
  bool (*loadGame)(const GameInfo*);
  void (*unloadGame)();
  // The memory stays the core's own; null means the core has none of that kind.
  void* (*getMemoryData)(unsigned id);
  std::size_t (*getMemorySize)(unsigned id);
};

} // namespace grivlo::libretro
