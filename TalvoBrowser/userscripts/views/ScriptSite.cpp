/*
 * Builds the fixed list of script sites on the first call and hands out a reference to that one
 * list afterwards, so callers share it and must not change it.
 */
#include "userscripts/views/ScriptSite.h"

namespace {

foundation::URL address(const char* text) { return foundation::URL::parse(text).value(); }

// Components between 0 and 1, as the badges were drawn.
palvik::Rgba rgb(double red, double green, double blue) {
  // Adding 0.5 rounds to the nearest step: 0.07 gives 17.85 and is stored as 18, where the bare
  // cast would give 17.
  auto byte = [](double part) { return static_cast<std::uint8_t>(part * 255.0 + 0.5); };
  return palvik::Rgba{byte(red), byte(green), byte(blue), 1.0};
}

} // namespace

const std::vector<ScriptSite>& ScriptSite::catalogue() {
  static const std::vector<ScriptSite> sites{
      {"GreasyFork", address("https://greasyfork.org/zh-CN/scripts"), "GF", rgb(0, 0, 0), rgb(1, 1, 1), true, 11},
      {"OpenUserJS", address("https://openuserjs.org/"), "O", rgb(0.91, 0.95, 0.94), rgb(0, 0.42, 0.52), false, 20},
      {"UserscriptZone", address("https://www.userscript.zone/"), "USZ", rgb(1, 1, 1), rgb(0.07, 0.47, 0.22), false,
       13},
      {"GitHub", address("https://github.com/topics/userscript"), "GH", rgb(0.07, 0.075, 0.095), rgb(1, 1, 1), true,
       11},
  };
  return sites;
}
