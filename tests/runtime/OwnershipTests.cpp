#include <gtest/gtest.h>

#include <glib/gstdio.h>
#include <sigc++/signal.h>

#include <memory>
#include <optional>

#include "runtime/GLibOwnership.h"
#include "runtime/ScopedConnection.h"

using runtime::ConnectionSet;
using runtime::GLibError;
using runtime::GLibStrings;
using runtime::GLibText;
using runtime::GObjectRef;
using runtime::ScopedConnection;

TEST(ScopedConnection, CutsWhenItGoesIsReplacedOrMoved) {
  sigc::signal<void()> signal;
  int first = 0, second = 0;
  {
    ScopedConnection held = signal.connect([&] { ++first; });
    signal.emit();
    held = signal.connect([&] { ++second; }); // the first handler goes
    signal.emit();
    ScopedConnection moved = std::move(held);
    EXPECT_FALSE(held.isConnected());
    EXPECT_TRUE(moved.isConnected());
    moved.block();
    signal.emit();
    moved.block(false);
    signal.emit();
  }
  signal.emit();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);

  // The signal may go first: the holder then has nothing left to cut.
  ScopedConnection outlived;
  {
    sigc::signal<void()> shortLived;
    outlived = shortLived.connect([] {});
  }
  EXPECT_FALSE(outlived.isConnected());
  outlived.reset();
}

TEST(ScopedConnection, ASetCutsEveryConnectionAtOnce) {
  sigc::signal<void(int)> signal;
  int sum = 0;
  {
    ConnectionSet set;
    EXPECT_TRUE(set.isEmpty());
    set += signal.connect([&](int value) { sum += value; });
    set.add(signal.connect([&](int value) { sum += 10 * value; }));
    signal.emit(1);
    set.reset();
    signal.emit(100);
    set += signal.connect([&](int value) { sum += value; });
    signal.emit(2);
  }
  signal.emit(1000);
  EXPECT_EQ(sum, 13);
}

TEST(GLibOwnership, TextsListsAndErrorsFromRealCallsAreReleased) {
  GLibError error;
  GLibText contents;
  EXPECT_FALSE(g_file_get_contents("/nonexistent/talvo-ownership", contents.out(), nullptr, error.out()));
  ASSERT_TRUE(error);
  EXPECT_TRUE(error.matches(G_FILE_ERROR, G_FILE_ERROR_NOENT));
  EXPECT_FALSE(error.message().empty());
  EXPECT_FALSE(contents);
  EXPECT_EQ(contents.str(), "");

  // A second call through the same holders frees what the first left.
  char* folder = g_dir_make_tmp("talvo-ownership-XXXXXX", nullptr);
  ASSERT_NE(folder, nullptr);
  const GLibText folderPath(folder);
  const GLibText path(g_build_filename(folderPath.get(), "file.txt", nullptr));
  ASSERT_TRUE(g_file_set_contents(path.get(), "a,b,c", -1, error.out()));
  EXPECT_FALSE(error);
  ASSERT_TRUE(g_file_get_contents(path.get(), contents.out(), nullptr, error.out()));
  EXPECT_EQ(contents.view(), "a,b,c");

  GLibStrings parts(g_strsplit(contents.get(), ",", -1));
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_STREQ(parts[1], "b");
  parts = GLibStrings(g_strsplit("x", ",", -1));
  EXPECT_EQ(parts.size(), 1u);

  GLibText moved = std::move(contents);
  EXPECT_FALSE(contents);
  g_free(moved.release());
  EXPECT_FALSE(moved);
  g_remove(path.get());
  g_rmdir(folderPath.get());
}

TEST(GLibOwnership, ObjectReferencesGoWithTheirLastHolder) {
  GObject* object = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
  gpointer watched = object;
  g_object_add_weak_pointer(object, &watched);
  {
    auto owner = GObjectRef<GObject>::adopt(object);
    {
      auto second = GObjectRef<GObject>::retain(object);
      auto copy = second;
      EXPECT_EQ(copy.get(), object);
    }
    EXPECT_NE(watched, nullptr);
    GObjectRef<GObject> moved = std::move(owner);
    EXPECT_FALSE(owner);
    EXPECT_TRUE(moved);
  }
  EXPECT_EQ(watched, nullptr);
  EXPECT_FALSE(GObjectRef<GObject>::retain(nullptr));
}
