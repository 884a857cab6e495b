#pragma once
// Run-time test of the GTK the program runs on (it may be newer than the one
// it was built with).
namespace compat {

bool gtkAtLeast(unsigned major, unsigned minor, unsigned micro = 0);

} // namespace compat
