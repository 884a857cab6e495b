#pragma once
// Small scripts and scopes for the user-script suites.
#include <string>

#include "userscripts/UserScriptState.h"

namespace userscripttest {

// A manually installed script that matches *://<host>/* and nothing else.
inline UserScriptRecord scriptMatching(const std::string& name, const std::string& host, bool enabled) {
  auto record = UserScriptRecord::fromSource("// @name " + name + "\n// @match *://" + host + "/*\nrun();",
                                             "script.source.manual")
                    .value();
  record.isEnabled = enabled;
  return record;
}

inline UserScriptScope scope(const std::string& domain) {
  return UserScriptScope{domain, foundation::URL::parse("https://" + domain + "/").value()};
}

} // namespace userscripttest
