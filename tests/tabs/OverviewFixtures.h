/*
 * Builds small, predictable overview data from plain numbers and records what the overview asks
 * for as text. The same number names an item in the fixture and in the recorded call, so a test
 * can compare whole sequences of strings. The test base class fixes the language before a test
 * body runs.
 */
#pragma once
// Tabs, reader books and a configuration that records every action it is asked for.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/URL.h"
#include "language/AppLanguage.h"
#include "runtime/UserDefaults.h"
#include "tabs/WindowOverviewModels.h"
#include "support/TempTalvoHome.h"

namespace overviewtest {

inline foundation::UUID uuid(int n) {
  // The number is zero-padded to the last twelve digits, so 7 ends in 000000000007. It has to be
  // non-negative and fit there, as the parse result is dereferenced unchecked.
  return *foundation::UUID::parse(fmt::format("00000000-0000-0000-0000-{:012d}", n));
}

inline ostrel::BrowserTab tab(int n, std::string title, std::optional<std::string> url, double accessed,
                              double created = 0, ostrel::TabPrivacy privacy = ostrel::TabPrivacy::standard) {
  // Without a url the address stays empty, which is how the tests describe a tab on the home page.
  std::optional<foundation::URL> address;
  if (url) address = foundation::URL::parse(*url);
  return ostrel::BrowserTab(uuid(n), std::move(title), address, privacy, foundation::Date(created),
                            foundation::Date(accessed));
}

inline ostrel::BrowserTab privateTab(int n, std::string title, std::optional<std::string> url, double accessed,
                                     double created = 0) {
  return tab(n, std::move(title), std::move(url), accessed, created, ostrel::TabPrivacy::privateBrowsing);
}

inline OverviewReaderBook book(int n, std::string title, double added, std::optional<double> opened = std::nullopt,
                               std::optional<double> accessed = std::nullopt) {
  OverviewReaderBook result{uuid(n), std::move(title), foundation::Date(added), std::nullopt, std::nullopt};
  if (opened) result.windowOpenedAt = foundation::Date(*opened);
  if (accessed) result.windowLastAccessedAt = foundation::Date(*accessed);
  return result;
}

// Every closure appends "<name>" or "<name> <last digits of the id>" to calls.
inline WindowOverviewConfiguration recording(std::vector<std::string>& calls) {
  // The closures hold `calls` by reference, so the vector must outlive the configuration and its
  // copies. The name is copied, because the parameter ends with this call.
  auto withID = [&calls](std::string name) {
    return [&calls, name](const foundation::UUID& id) {
      // The last group starts at character 24; stoi drops its zeros, so 000000000007 is recorded
      // as "7".
      calls.push_back(name + " " + std::to_string(std::stoi(id.uuidString().substr(24))));
    };
  };
  auto plain = [&calls](std::string name) { return [&calls, name] { calls.push_back(name); }; };
  WindowOverviewConfiguration configuration;
  configuration.selectTab = withID("selectTab");
  configuration.closeTab = withID("closeTab");
  configuration.selectReader = withID("selectReader");
  configuration.closeReader = withID("closeReader");
  configuration.newTab = plain("newTab");
  configuration.newPrivateTab = plain("newPrivateTab");
  configuration.closeAllWindows = plain("closeAllWindows");
  return configuration;
}

// Texts in English whatever the machine's locale.
class EnglishTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The reset comes first, since it would otherwise discard the language set on the next line.
    runtime::UserDefaults::resetStandard();
    runtime::UserDefaults::standard().setString(AppLanguage::storedTagKey, "en");
  }
  void TearDown() override { runtime::UserDefaults::resetStandard(); }
  // As a member it exists before SetUp and is destroyed after TearDown, so both resets happen
  // while it is alive.
  testsupport::TempTalvoHome home;
};

} // namespace overviewtest
