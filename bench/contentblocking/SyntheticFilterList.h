/*
 * Builds filter-list text in memory for the benchmarks, one header line followed by lines whose
 * form depends on their index modulo 20. The text depends only on the line count and the tag, so
 * repeated runs measure the same input, and different tags give lists with different entries.
 */
#pragma once
// A filter list shaped like the big public ones: mostly host blocks and
// element hiding, some options, exceptions, comments and lines we skip.
#include <fmt/format.h>

#include <string>

inline std::string syntheticFilterList(int lines, const char* tag) {
  // The header counts as one of the requested lines, which is why the loop stops at lines - 1.
  std::string text = "[Adblock Plus 2.0]\n";
  for (int i = 0; i < lines - 1; ++i) {
    // With tag "a", i = 47 gives 47 % 20 = 7 and so the line ||tracka47.io^$third-party.
    switch (i % 20) {
    case 0: text += fmt::format("! section {} {}\n", tag, i); break;
    case 1: case 2: case 3: text += fmt::format("||ad{}{}.example.com^\n", tag, i); break;
    case 4: text += fmt::format("||cdn{}{}.net/ads/*.js$script,third-party\n", tag, i); break;
    case 5: text += fmt::format("/banner/{}{}/*_ad.gif\n", tag, i); break;
    case 6: text += fmt::format("&ad_slot={}{}=\n", tag, i); break;
    case 7: text += fmt::format("||track{}{}.io^$third-party\n", tag, i); break;
    case 8: text += fmt::format("@@||site{}{}.com/ads.js$script,domain=site{}{}.com\n", tag, i, tag, i); break;
    case 9: text += fmt::format("||pop{}{}.com^$popup\n", tag, i); break;
    case 10: case 11: case 12: text += fmt::format("##.ad-{}{}\n", tag, i); break;
    case 13: text += fmt::format("site{}{}.com,other{}{}.org##div[id^=\"ad_{}\"]\n", tag, i, tag, i, i); break;
    case 14: text += fmt::format("###sponsor-{}{}\n", tag, i); break;
    case 15: text += fmt::format("~news{}{}.com##.banner{}\n", tag, i, i); break;
    case 16: text += fmt::format("example{}{}.com#@#.ad\n", tag, i); break;
    case 17: text += fmt::format("||广告{}{}.中国^\n", tag, i); break;
    case 18: text += fmt::format("|https://ads{}{}.example.org/serve?id=\n", tag, i); break;
    default: text += fmt::format("/pagead/{}{}/\n", tag, i); break;
    }
  }
  return text;
}
