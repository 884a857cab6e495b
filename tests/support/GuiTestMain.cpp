#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "support/TempTalvoHome.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  testsupport::TempTalvoHome home;
  // GUI suites run under Xvfb (scripts/test); without a display they cannot run.
  if (!gtk_init_check()) {
    fprintf(stderr, "no display: run GUI suites under xvfb-run\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
