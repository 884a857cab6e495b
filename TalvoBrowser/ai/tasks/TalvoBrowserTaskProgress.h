#pragma once
// Where an AI browsing task stands: its status, title, the steps reached and
// a closing remark, all as texts ready to show.
#include <optional>
#include <string>
#include <vector>

struct TalvoBrowserTaskProgress {
  enum class Status { running, done, failed };

  Status status = Status::running;
  std::string title;
  std::vector<std::string> steps;
  std::optional<std::string> detail;

  bool operator==(const TalvoBrowserTaskProgress&) const = default;
};
