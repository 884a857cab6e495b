#include "helper/HelperConfinement.h"

#include "grivlo/HelperProtocol.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace grivlo::helper {

bool dropPrivileges() {
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  // A helper started by root keeps no capability: Landlock and seccomp hold for
  // root too, but capabilities would still open files of other users.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
  ::syscall(SYS_capset, &header, none);
  return true;
}

std::uint32_t confineHelper(const ConfinementPlaces& places) {
  // No new privileges first: Landlock and seccomp need it when unprivileged.
  if (!dropPrivileges()) return 0;
  std::uint32_t layers = Confinement::noNewPrivileges | applyLandlockRules(places);
  if (applySystemCallFilter()) layers |= Confinement::systemCallFilter;
  return layers;
}

} // namespace grivlo::helper
