#include <gtest/gtest.h>

#include "support/FindWidget.h"

using testsupport::findWidget;

// Depth-first: a name deep in the first branch is found before the same name
// in a later, shallower branch; the root counts; an absent name is nullptr.
TEST(FindWidget, FindsTheFirstNamedWidgetDepthFirst) {
  Gtk::Box root;
  root.set_name("root");
  Gtk::Box branch;
  Gtk::Button deep("deep");
  deep.set_name("target");
  branch.append(deep);
  Gtk::Label later("later");
  later.set_name("target");
  Gtk::Label other("other");
  other.set_name("other");
  root.append(branch);
  root.append(later);
  root.append(other);

  EXPECT_EQ(findWidget(root, "target"), &deep);
  EXPECT_EQ(findWidget(root, "other"), &other);
  EXPECT_EQ(findWidget(root, "root"), &root);
  EXPECT_EQ(findWidget(root, "missing"), nullptr);
  EXPECT_EQ(findWidget(root, "targ"), nullptr);
  EXPECT_EQ(findWidget(branch, "other"), nullptr);
  EXPECT_EQ(findWidget(static_cast<GtkWidget*>(nullptr), "target"), nullptr);
  EXPECT_EQ(findWidget(GTK_WIDGET(other.gobj()), "other"), GTK_WIDGET(other.gobj()));
}

// The typed form hands back the control when name and kind match and throws
// for a missing name or a control of another kind.
TEST(FindWidget, NamedWidgetChecksTheKind) {
  Gtk::Box root;
  Gtk::Button button("button");
  button.set_name("button");
  root.append(button);

  EXPECT_EQ(&testsupport::namedWidget<Gtk::Button>(root, "button"), &button);
  EXPECT_THROW(testsupport::namedWidget<Gtk::Label>(root, "button"), std::runtime_error);
  EXPECT_THROW(testsupport::namedWidget<Gtk::Button>(root, "missing"), std::runtime_error);
}
