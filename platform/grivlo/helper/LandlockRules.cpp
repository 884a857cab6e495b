// Landlock, defined here rather than taken from the system's headers: they
// lag the kernels the helper meets, and the ABI only ever grows.
#include "helper/HelperConfinement.h"

#include "grivlo/HelperProtocol.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <vector>

namespace grivlo::helper {
namespace {

#ifndef SYS_landlock_create_ruleset
// Defined only where the system's headers lack them, so a program built there can still ask a
// newer kernel.
constexpr long SYS_landlock_create_ruleset = 444;
constexpr long SYS_landlock_add_rule = 445;
constexpr long SYS_landlock_restrict_self = 446;
#endif

constexpr unsigned createRulesetVersion = 1u << 0;
constexpr int rulePathBeneath = 1;

// Newer ABIs append fields. An older kernel accepts the longer struct only while the fields it
// does not know are zero, so each is filled in only from its own ABI on.
struct RulesetAttributes {
  std::uint64_t handledAccessFs = 0;
  std::uint64_t handledAccessNet = 0; // ABI 4
  std::uint64_t scoped = 0;           // ABI 6
};

// Packed to match the kernel's layout: 8 + 4 = 12 bytes, without the padding that would make it
// 16.
struct __attribute__((packed)) PathBeneathAttributes {
  std::uint64_t allowedAccess;
  std::int32_t parentFd;
};

namespace fsAccess {
constexpr std::uint64_t execute = 1ull << 0;
constexpr std::uint64_t writeFile = 1ull << 1;
constexpr std::uint64_t readFile = 1ull << 2;
constexpr std::uint64_t readDir = 1ull << 3;
constexpr std::uint64_t removeDir = 1ull << 4;
constexpr std::uint64_t removeFile = 1ull << 5;
constexpr std::uint64_t makeChar = 1ull << 6;
constexpr std::uint64_t makeDir = 1ull << 7;
constexpr std::uint64_t makeReg = 1ull << 8;
constexpr std::uint64_t makeSock = 1ull << 9;
constexpr std::uint64_t makeFifo = 1ull << 10;
constexpr std::uint64_t makeBlock = 1ull << 11;
constexpr std::uint64_t makeSym = 1ull << 12;
constexpr std::uint64_t refer = 1ull << 13;    // ABI 2
constexpr std::uint64_t truncate = 1ull << 14; // ABI 3
constexpr std::uint64_t ioctlDev = 1ull << 15; // ABI 5
// The rights a rule on a file (not a folder) may carry.
constexpr std::uint64_t onFiles = execute | writeFile | readFile | truncate | ioctlDev;
} // namespace fsAccess

constexpr std::uint64_t netBindTcp = 1ull << 0;
constexpr std::uint64_t netConnectTcp = 1ull << 1;
constexpr std::uint64_t scopeAbstractUnixSocket = 1ull << 0;
constexpr std::uint64_t scopeSignal = 1ull << 1;

// makeSym is the last right of ABI 1, so shifting it once more and taking one away sets bits 0 to
// 12, 0x1fff; ABI 3 gives 0x7fff. Naming a right the kernel does not know would make it refuse the
// whole ruleset.
std::uint64_t handledFileAccess(long abi) {
  std::uint64_t rights = (fsAccess::makeSym << 1) - 1;
  if (abi >= 2) rights |= fsAccess::refer;
  if (abi >= 3) rights |= fsAccess::truncate;
  if (abi >= 5) rights |= fsAccess::ioctlDev;
  return rights;
}

// Closes its descriptor once, on every return path; copying is ruled out because two copies would
// both close it.
class Descriptor {
public:
  explicit Descriptor(int fd) : fd(fd) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd; }

private:
  int fd;
};

// A missing place is no error: the system may not have it.
bool allow(int ruleset, const std::filesystem::path& place, std::uint64_t access, std::uint64_t handled) {
  // O_PATH only names the place, without opening it for reading. A place that cannot be opened
  // gets no rule and so stays closed to the core.
  const Descriptor target(::open(place.c_str(), O_PATH | O_CLOEXEC));
  if (target.get() < 0) return true;
  struct stat info {};
  if (::fstat(target.get(), &info) != 0) return false;
  // The kernel refuses a rule with rights the ruleset does not handle, and one with folder rights
  // on a plain file, so both are masked out first.
  access &= handled;
  if (!S_ISDIR(info.st_mode)) access &= fsAccess::onFiles;
  PathBeneathAttributes rule{access, target.get()};
  return ::syscall(SYS_landlock_add_rule, ruleset, rulePathBeneath, &rule, 0) == 0;
}

} // namespace

std::uint32_t applyLandlockRules(const ConfinementPlaces& places) {
  // With this flag the call makes no ruleset and returns the ABI number instead.
  const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, createRulesetVersion);
  if (abi < 1) return 0; // no Landlock in this kernel, or switched off

  RulesetAttributes attributes;
  attributes.handledAccessFs = handledFileAccess(abi);
  // No rule below allows a port, so handling these two rights refuses every TCP bind and connect.
  if (abi >= 4) attributes.handledAccessNet = netBindTcp | netConnectTcp;
  if (abi >= 6) attributes.scoped = scopeAbstractUnixSocket | scopeSignal;
  const Descriptor ruleset(static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0)));
  if (ruleset.get() < 0) return 0;

  const std::uint64_t handled = attributes.handledAccessFs;
  const std::uint64_t readOnly = fsAccess::execute | fsAccess::readFile | fsAccess::readDir;
  // Taken from the handled rights, so it grows with the ABI, less running programs and making
  // devices, sockets or pipes. On ABI 1 that leaves 0x1fff without 0xe41, or 0x11be.
  const std::uint64_t ownFolder = handled & ~(fsAccess::execute | fsAccess::makeChar | fsAccess::makeBlock |
                                              fsAccess::makeSock | fsAccess::makeFifo | fsAccess::ioctlDev);
  struct Place {
    std::filesystem::path path;
    std::uint64_t access;
  };
  std::vector<Place> rules{
      // The system's libraries, for what the core and its libraries load late.
      Place{"/usr", readOnly},
      Place{"/lib", readOnly},
      Place{"/lib64", readOnly},
      Place{"/lib32", readOnly},
      Place{"/etc/ld.so.cache", fsAccess::readFile},
      Place{"/etc/localtime", fsAccess::readFile},
      Place{"/dev/null", fsAccess::readFile | fsAccess::writeFile},
      Place{"/dev/zero", fsAccess::readFile},
      Place{"/dev/urandom", fsAccess::readFile},
      Place{places.coreDirectory, fsAccess::readFile | fsAccess::readDir},
      Place{places.coreFolder, ownFolder},
  };
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers read the process's maps and threads.
  rules.push_back({"/proc", fsAccess::readFile | fsAccess::readDir});
#endif
  // Nothing is in force until the restrict call below, so a rule that fails here leaves the
  // process as it was, and 0 reports that.
  for (const Place& place : rules)
    if (!place.path.empty() && !allow(ruleset.get(), place.path, place.access, handled)) return 0;
  if (::syscall(SYS_landlock_restrict_self, ruleset.get(), 0) != 0) return 0;
  // Kernels below ABI 4 report the file rules alone.
  return Confinement::fileRules | (attributes.handledAccessNet ? Confinement::networkRules : 0);
}

} // namespace grivlo::helper
