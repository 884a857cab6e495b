#pragma once
// An invisible widget that reports the persistent scene identifier of the
// window it is shown in, and keeps that window at least 640 × 480. The
// identifier is the one the browser window carries as object data.
#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>

#include "app/probes/InvisibleProbe.h"
#include "runtime/MainLoop.h"

namespace app {

class WindowSceneProbe : public InvisibleProbe {
public:
  using Resolve = std::function<void(const std::string&)>;
  // The object-data key a browser window keeps its scene identifier under.
  static constexpr const char* windowIdentifierKey = "talvo-scene-identifier";
  static constexpr int minimumWindowWidth = 640;
  static constexpr int minimumWindowHeight = 480;

  explicit WindowSceneProbe(Resolve resolve);

  void update(Resolve resolve);
  void refreshIdentifier();
  // The identifier of the window the probe is in now, without waiting for its report.
  std::optional<std::string> windowIdentifier() const;
  const std::optional<std::string>& pendingOrResolvedIdentifier() const { return latest; }

protected:
  void on_map() override;

private:
  Resolve resolve;
  std::optional<std::string> latest;
  runtime::SourceHandle pendingReport;
};

} // namespace app
