#pragma once
/* Grivlo: a small C interface to a console emulator core (NES, Game Boy,
 * Game Boy Color, Game Boy Advance). Each handle owns its own loaded copy of
 * the core, so several games can run at once. One handle must not be used by
 * two threads at the same time; successive calls from different threads are
 * fine. Status results are 0 for failure and 1 for success. */
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tq_emu tq_emu;

/* Consoles, by raw value. */
enum {
  TQ_EMU_SYSTEM_NES = 0,
  TQ_EMU_SYSTEM_GB = 1,
  TQ_EMU_SYSTEM_GBC = 2,
  TQ_EMU_SYSTEM_GBA = 3,
};

/* Key mask bits (the Game Boy Advance key-register order). */
enum {
  TQ_EMU_KEY_A = 0x001,
  TQ_EMU_KEY_B = 0x002,
  TQ_EMU_KEY_SELECT = 0x004,
  TQ_EMU_KEY_START = 0x008,
  TQ_EMU_KEY_RIGHT = 0x010,
  TQ_EMU_KEY_LEFT = 0x020,
  TQ_EMU_KEY_UP = 0x040,
  TQ_EMU_KEY_DOWN = 0x080,
  TQ_EMU_KEY_R = 0x100,
  TQ_EMU_KEY_L = 0x200,
};

/* NULL when the console is unknown or its core cannot be loaded. */
tq_emu* tq_emu_create(int32_t system);
void tq_emu_destroy(tq_emu* emu);

/* Copies the ROM; on failure writes a NUL-terminated reason into error. */
int32_t tq_emu_load_rom(tq_emu* emu, const uint8_t* rom, size_t length, char* error, size_t errorCapacity);

double tq_emu_fps(tq_emu* emu);
int32_t tq_emu_sample_rate(tq_emu* emu);
/* Never NULL; valid until the handle is destroyed. */
const char* tq_emu_core_version(tq_emu* emu);
/* Display width divided by height; 0 when unknown. */
double tq_emu_display_aspect(tq_emu* emu);

/* Used for every following frame. Bits above L and opposite directions are dropped. */
int32_t tq_emu_set_keys(tq_emu* emu, uint32_t mask);

/* Emulates one video frame. */
int32_t tq_emu_run_frame(tq_emu* emu);
/* The same without blocking, for a caller with a main loop: tq_emu_begin_frame
 * asks for the frame and returns at once; tq_emu_frame_descriptor then turns
 * readable once the frame has run (or the emulator stopped); tq_emu_end_frame
 * completes it as tq_emu_run_frame would, waiting at most until
 * tq_emu_frame_deadline (g_get_monotonic_time microseconds). Between begin and
 * end only tq_emu_set_keys may be called on the handle. */
int32_t tq_emu_begin_frame(tq_emu* emu);
int tq_emu_frame_descriptor(tq_emu* emu);
int64_t tq_emu_frame_deadline(tq_emu* emu);
int32_t tq_emu_end_frame(tq_emu* emu);
/* Pixel formats of tq_emu_picture. 16- and 32-bit pixels are words in the
 * machine's byte order; the bits marked X are not part of the colour. */
enum {
  TQ_EMU_PICTURE_RGBA8888 = 0, /* bytes R, G, B, A */
  TQ_EMU_PICTURE_XRGB8888 = 1, /* XXXXXXXXRRRRRRRRGGGGGGGGBBBBBBBB */
  TQ_EMU_PICTURE_RGB565 = 2,   /* RRRRRGGGGGGBBBBB */
  TQ_EMU_PICTURE_XRGB1555 = 3, /* XRRRRRGGGGGBBBBB */
};

/* The picture as the core drew it, in tq_emu_picture_format, rows top to
 * bottom without padding. Frames are drawn in two slots by turns: the bytes
 * stay unchanged until the frame after the next one begins. */
const uint8_t* tq_emu_picture(tq_emu* emu);
int32_t tq_emu_picture_format(tq_emu* emu);
/* The same picture as RGBA, 8 bits per channel, opaque, converted when first
 * asked for; held as long as tq_emu_picture's bytes. */
const uint8_t* tq_emu_pixels(tq_emu* emu);
int32_t tq_emu_width(tq_emu* emu);
int32_t tq_emu_height(tq_emu* emu);

/* Moves up to maxFrames interleaved stereo frames into buffer; returns the count. */
int64_t tq_emu_read_audio(tq_emu* emu, int16_t* buffer, int64_t maxFrames);

uint64_t tq_emu_state_size(tq_emu* emu);
int32_t tq_emu_save_state(tq_emu* emu, uint8_t* buffer, uint64_t size);
/* Refuses bytes not saved by this core for this ROM; the machine is unchanged then. */
int32_t tq_emu_load_state(tq_emu* emu, const uint8_t* state, uint64_t length);

/* 0 when the game has no battery-backed memory. */
int64_t tq_emu_battery_size(tq_emu* emu);
int32_t tq_emu_save_battery(tq_emu* emu, uint8_t* buffer, int64_t size);
int32_t tq_emu_load_battery(tq_emu* emu, const uint8_t* battery, uint64_t length);

#ifdef __cplusplus
}
#endif
