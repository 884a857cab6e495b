// The shared GUI test main initialises GTK only; gtkmm's C++ wrappers need
// their own set-up before any widget or display is wrapped.
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <gtkmm/init.h>

namespace {

class GtkmmEnvironment : public ::testing::Environment {
public:
  void SetUp() override { Gtk::init_gtkmm_internals(); }
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new GtkmmEnvironment);

} // namespace
