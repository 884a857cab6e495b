/*
 * Fills the engine table with the tq_emu_* functions and hands out one shared, constant copy of
 * it.
 */
#include "emulator/GrivloEngine.h"

#include "grivlo/grivlo.h"

namespace emulator {

const GrivloEngine& GrivloEngine::grivlo() {
  // Filled by position, so the order must match the struct's members; width and height, for
  // example, share a type and would swap unnoticed.
  static const GrivloEngine engine{
      tq_emu_create,           tq_emu_destroy,        tq_emu_load_rom,       tq_emu_fps,
      tq_emu_sample_rate,      tq_emu_core_version,   tq_emu_display_aspect, tq_emu_set_keys,
      tq_emu_run_frame,        tq_emu_pixels,         tq_emu_width,          tq_emu_height,
      tq_emu_read_audio,       tq_emu_state_size,     tq_emu_save_state,     tq_emu_load_state,
      tq_emu_battery_size,     tq_emu_save_battery,   tq_emu_load_battery,   tq_emu_begin_frame,
      tq_emu_frame_descriptor, tq_emu_frame_deadline, tq_emu_end_frame,      tq_emu_picture,
      tq_emu_picture_format,
  };
  return engine;
}

} // namespace emulator
