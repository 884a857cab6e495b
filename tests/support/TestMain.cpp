#include <gtest/gtest.h>

#include "support/TempTalvoHome.h"
#include "support/TestResolver.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Nothing a suite does may land in the user's real folders.
  testsupport::TempTalvoHome home;
  // Names answer only the loopback: nothing a suite does reaches the outside
  // network (the home page's default shortcuts ask for their icons, for one).
  testsupport::TestResolver offline({"localhost"});
  return RUN_ALL_TESTS();
}
