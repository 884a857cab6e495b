// Starts one game's helper, prints the helper's process id and waits to be
// killed: the helper must not outlive it.
#include "HelperProcesses.h"
#include "grivlo/grivlo.h"

#include <cstdio>
#include <unistd.h>

int main() {
  const auto before = testroms::helperChildren();
  tq_emu* emu = tq_emu_create(TQ_EMU_SYSTEM_NES);
  if (!emu) return 1;
  std::printf("%d\n", static_cast<int>(testroms::newHelper(before)));
  std::fflush(stdout);
  for (;;) ::pause();
}
