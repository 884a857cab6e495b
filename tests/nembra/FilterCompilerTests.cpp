// The content-filter compiler program, started the way the browser starts it.
#include "nembra/FilterCompiler.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

namespace {

// The running compiler program this process started, or 0.
pid_t compilerChild() {
  // The kernel keeps the first 15 characters of a program's name.
  const std::string name = nembra::filterCompilerProgram().filename().string().substr(0, 15);
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (name) state parent ...
    const auto open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    if (line.substr(open + 1, close - open - 1) != name) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == ::getpid())
      return std::stoi(pid);
  }
  return 0;
}

std::set<int> openDescriptors(pid_t process) {
  std::set<int> open;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/fd"))
    open.insert(std::stoi(entry.path().filename().string()));
  return open;
}

int unreadBytes(int pipeEnd) {
  int bytes = 0;
  return ::ioctl(pipeEnd, FIONREAD, &bytes) == 0 ? bytes : -1;
}

} // namespace

// The browser leaves its descriptors open when it starts the program (the
// cheap way to start it); the program must not keep any of them.
TEST(FilterCompilerTest, TheCompilerProgramKeepsNoneOfTheBrowsersDescriptors) {
  testsupport::TempFolder store;
  // Stray descriptors of the browser, open across exec.
  int stray[2];
  ASSERT_EQ(::pipe2(stray, 0), 0);
  // The program's input, held open so it stays alive while it is looked at.
  int input[2];
  ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);

  std::optional<std::expected<void, nembra::FilterCompileError>> result;
  nembra::compileFilterFromInput({store.path(), "rules-descriptors", nullptr, std::chrono::minutes(1)}, input[0],
                                 [&](std::expected<void, nembra::FilterCompileError> compiled) { result = compiled; });
  pid_t child = 0;
  TALVO_WAIT_UNTIL((child = compilerChild()) != 0);

  // Once it has read from its input it is past its start.
  const std::string rules = R"([{"trigger": {"url-filter": "ad\\.js"}, "action": {"type": "block"}}])";
  ASSERT_EQ(::write(input[1], rules.data(), rules.size()), static_cast<ssize_t>(rules.size()));
  TALVO_WAIT_UNTIL(unreadBytes(input[1]) == 0);
  EXPECT_EQ(openDescriptors(child), (std::set<int>{STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}));

  ::close(input[1]);
  TALVO_WAIT_UNTIL(result.has_value());
  EXPECT_TRUE(result->has_value()) << nembra::toRaw(result->error());
  ::close(stray[0]);
  ::close(stray[1]);
}
