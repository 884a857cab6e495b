#pragma once
// An invisible widget that reports its window's safe-area insets, turned into
// leading and trailing by the layout direction. Desktop windows have no safe
// area, so the insets are zero; they are still reported once per window, from
// an idle callback, so the reader's inputs stay the same on every platform.
#include <gtkmm.h>

#include <functional>
#include <optional>

#include "app/probes/InvisibleProbe.h"
#include "reader/layout/ReaderGeometryTypes.h"
#include "runtime/MainLoop.h"

namespace reader {

class ReaderWindowSafeAreaReader : public app::InvisibleProbe {
public:
  using Resolve = std::function<void(const ReaderEdgeInsets&)>;

  explicit ReaderWindowSafeAreaReader(Resolve resolve);

  void update(Resolve resolve);
  void refreshInsets();
  const std::optional<ReaderEdgeInsets>& pendingOrResolvedInsets() const { return latest; }

protected:
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void on_map() override;

private:
  Resolve resolve;
  std::optional<ReaderEdgeInsets> latest;
  runtime::SourceHandle pendingReport;
};

} // namespace reader
