// Prints the key transition batches that a scripted sequence of controller
// input produces. The script comes from a file given as the only argument,
// or from standard input when that argument is "-"; without one a built-in
// sample runs. One command per line ("#" starts a comment):
//
//   session [UUID|none]          begin a session (a fresh UUID when none given)
//   press SOURCE EXPRESSION      press a keyboard binding ("shift+w")
//   console SOURCE EXPRESSION    press a console binding ("start+a")
//   release SOURCE
//   pad SOURCE X Y               direction pad with the WASD keys
//   stick SOURCE X Y             joystick with the arrow keys (deadzone 0.18)
//   releaseAll REASON            "editing", "hidden", ...
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <fmt/core.h>

#include "controller/ControllerInputEngine.h"

namespace {

constexpr const char* sampleScript = R"(session
press a shift+w
press b w
release a
release b
pad p 1 -1
pad p 0.1 0.1
stick s 0.2 0
stick s 0.16 0
stick s 0.1 0
press a w+shift+d
releaseAll editing
session none
press a w
)";

void printBatch(const std::vector<ControllerKeyTransition>& batch) {
  fmt::print("  batch of {}\n", batch.size());
  for (const auto& t : batch) {
    fmt::print("    #{} {:<4} {:<12} key=\"{}\" location={} modifiers={} session={}\n", t.sequence, toRaw(t.kind), t.code,
               t.key, t.location, t.modifiers.rawValue, t.sessionID.uuidString());
  }
}

void report(const ControllerInputEngine::Result& result) {
  if (!result) {
    const auto& error = result.error();
    if (error.code.empty()) fmt::print("  error: {}\n", toRaw(error.kind));
    else fmt::print("  error: {} ({})\n", toRaw(error.kind), error.code);
  }
}

int run(std::istream& script) {
  ControllerInputEngine engine(printBatch);
  const ControllerJoystickParameters stickParameters{0.18, 0.03, 6};
  std::string line;
  int lineNumber = 0;
  while (std::getline(script, line)) {
    ++lineNumber;
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string command;
    if (!(words >> command)) continue;
    fmt::print("> {}\n", line);
    std::string source;
    if (command == "session") {
      std::string id;
      words >> id;
      if (id == "none") {
        engine.beginSession(std::nullopt);
      } else if (id.empty()) {
        engine.beginSession(foundation::UUID::random());
      } else if (const auto parsed = foundation::UUID::parse(id)) {
        engine.beginSession(*parsed);
      } else {
        fmt::print("  line {}: not a UUID\n", lineNumber);
      }
    } else if (command == "press" || command == "console") {
      std::string expression;
      words >> source;
      std::getline(words, expression);
      const auto binding = command == "press" ? ControllerBinding::fromExpression(expression)
                                              : ControllerBinding::fromConsoleExpression(expression);
      if (!binding) {
        fmt::print("  expression error: {}\n", toRaw(binding.error()));
        continue;
      }
      report(engine.press(source, *binding));
    } else if (command == "release") {
      words >> source;
      engine.release(source);
    } else if (command == "pad" || command == "stick") {
      // strtod also reads "nan" and "inf", to show how bad axes are refused.
      std::string xText, yText;
      char* xEnd = nullptr;
      char* yEnd = nullptr;
      double x = 0, y = 0;
      if (words >> source >> xText >> yText) {
        x = std::strtod(xText.c_str(), &xEnd);
        y = std::strtod(yText.c_str(), &yEnd);
      }
      if (!xEnd || !yEnd || *xEnd != '\0' || *yEnd != '\0') {
        fmt::print("  line {}: expected SOURCE X Y\n", lineNumber);
        continue;
      }
      report(command == "pad"
                 ? engine.setDirectionPad(source, x, y, ControllerJoystickBindings::wasd())
                 : engine.setJoystick(source, x, y, ControllerJoystickBindings::arrows(), stickParameters));
    } else if (command == "releaseAll") {
      std::string reason;
      words >> reason;
      const auto parsed = releaseReasonFromRaw(reason);
      if (!parsed) {
        fmt::print("  line {}: unknown reason \"{}\"\n", lineNumber, reason);
        continue;
      }
      engine.releaseAll(*parsed);
    } else {
      fmt::print("  line {}: unknown command \"{}\"\n", lineNumber, command);
    }
  }
  fmt::print("pressed at the end: {}\n", engine.pressedCodes().size());
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: %s [SCRIPT|-]\n", argv[0]);
    return 2;
  }
  if (argc == 1) {
    std::istringstream sample(sampleScript);
    return run(sample);
  }
  if (std::string(argv[1]) == "-") return run(std::cin);
  std::ifstream file(argv[1]);
  if (!file) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  return run(file);
}
