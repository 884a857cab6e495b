// The seccomp filter: everything a core needs stays allowed; what would let a
// core that a ROM took over reach past its process is refused with an error
// (not a kill, so a core that merely probes goes on running).
#include "helper/HelperConfinement.h"

#include <sched.h>
#include <seccomp.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace grivlo::helper {
namespace {

struct Refusal {
  const char* call;
  int error;
};

// By name, so calls this system's libseccomp or architecture lacks are skipped.
constexpr Refusal refusedCalls[] = {
    // Running other programs.
    {"execve", EPERM},
    {"execveat", EPERM},
    // Any socket: the helper talks over the one it was given.
    {"socket", EACCES},
    {"socketpair", EACCES},
// Other processes: tracing, their memory, signals by descriptor.
#if !defined(__SANITIZE_ADDRESS__)
    {"ptrace", EPERM}, // the leak checker traces the helper's own threads
#endif
    {"process_vm_readv", EPERM},
    {"process_vm_writev", EPERM},
    {"pidfd_open", EPERM},
    {"pidfd_getfd", EPERM},
    {"pidfd_send_signal", EPERM},
    {"tkill", EPERM},
    // Mounts and namespaces.
    {"mount", EPERM},
    {"umount2", EPERM},
    {"pivot_root", EPERM},
    {"chroot", EPERM},
    {"unshare", EPERM},
    {"setns", EPERM},
    {"open_tree", EPERM},
    {"move_mount", EPERM},
    {"fsopen", EPERM},
    {"fsconfig", EPERM},
    {"fsmount", EPERM},
    {"fspick", EPERM},
    {"mount_setattr", EPERM},
    // Ways around path checks and this filter.
    {"open_by_handle_at", EPERM},
    {"name_to_handle_at", EPERM},
    {"io_uring_setup", EPERM},
    {"io_uring_enter", EPERM},
    {"io_uring_register", EPERM},
    {"bpf", EPERM},
    {"userfaultfd", EPERM},
    {"perf_event_open", EPERM},
    {"fanotify_init", EPERM},
    {"keyctl", EPERM},
    {"add_key", EPERM},
    {"request_key", EPERM},
    // The machine's own settings.
    {"kexec_load", EPERM},
    {"kexec_file_load", EPERM},
    {"init_module", EPERM},
    {"finit_module", EPERM},
    {"delete_module", EPERM},
    {"reboot", EPERM},
    {"swapon", EPERM},
    {"swapoff", EPERM},
    {"acct", EPERM},
    {"quotactl", EPERM},
    {"syslog", EPERM},
    // Its arguments live in memory the filter cannot read: the C library
    // falls back to clone, whose flags it can.
    {"clone3", ENOSYS},
};

// New namespaces through clone: refused flag by flag.
constexpr unsigned long namespaceFlags[] = {CLONE_NEWNS,  CLONE_NEWUSER, CLONE_NEWPID,   CLONE_NEWNET,
                                            CLONE_NEWIPC, CLONE_NEWUTS,  CLONE_NEWCGROUP};

struct FilterDeleter {
  void operator()(void* filter) const { seccomp_release(filter); }
};

bool refuse(scmp_filter_ctx filter, const char* call, int error) {
  const int number = seccomp_syscall_resolve_name(call);
  if (number == __NR_SCMP_ERROR) return true;
  return seccomp_rule_add(filter, SCMP_ACT_ERRNO(error), number, 0) == 0;
}

} // namespace

bool applySystemCallFilter() {
  const std::unique_ptr<void, FilterDeleter> owned(seccomp_init(SCMP_ACT_ALLOW));
  scmp_filter_ctx filter = owned.get();
  if (!filter) return false;
  // Every thread the core's library may already have started, too.
  if (seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1) != 0) return false;
  for (const Refusal& refusal : refusedCalls)
    if (!refuse(filter, refusal.call, refusal.error)) return false;
  for (unsigned long flag : namespaceFlags)
    if (seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1, SCMP_A0(SCMP_CMP_MASKED_EQ, flag, flag)) !=
        0)
      return false;
  // Signals only to itself.
  const auto self = static_cast<scmp_datum_t>(::getpid());
  for (int call : {SCMP_SYS(kill), SCMP_SYS(tgkill), SCMP_SYS(rt_sigqueueinfo), SCMP_SYS(rt_tgsigqueueinfo)})
    if (seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), call, 1, SCMP_A0(SCMP_CMP_NE, self)) != 0) return false;
  return seccomp_load(filter) == 0;
}

} // namespace grivlo::helper
