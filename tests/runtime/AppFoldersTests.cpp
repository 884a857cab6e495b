/*
 * Checks that data, config and cache folders all sit directly under the temporary home that the
 * test sets up.
 */
#include <gtest/gtest.h>

#include "runtime/AppFolders.h"
#include "support/TempTalvoHome.h"

TEST(AppFolders, TalvoHomeHoldsEveryFolder) {
  testsupport::TempTalvoHome home;
  EXPECT_EQ(runtime::AppFolders::data(), home.path() / "data");
  EXPECT_EQ(runtime::AppFolders::config(), home.path() / "config");
  EXPECT_EQ(runtime::AppFolders::caches(), home.path() / "cache");
}
