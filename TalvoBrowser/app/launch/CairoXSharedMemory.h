#pragma once
// cairo draws GTK's windows (the cairo renderer) into X images. Where the X
// server offers shared memory, cairo hands each frame over through a pool of
// shared segments and waits on the server before it reuses one: on a server
// that draws in software, the waits cost more than the copy they save, and a
// full-window frame misses the display's refresh. cairo has no switch for this,
// so the program answers the question about the extension itself: it exports
// its own XShmQueryExtension, which every library of the process reaches, not
// cairo alone. Once kept off, every caller in the process is told the server
// has no shared memory (the first such answer is logged at debug level).

namespace app {

// From now on every caller in the process, cairo among them, is told the X
// server has no shared memory. Call before GTK opens the display; cairo asks
// once per display.
void keepCairoOffXSharedMemory();
bool cairoKeptOffXSharedMemory();

} // namespace app
