#include <gtest/gtest.h>

#include "support/TempTalvoHome.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Nothing a suite does may land in the user's real folders.
  testsupport::TempTalvoHome home;
  return RUN_ALL_TESTS();
}
