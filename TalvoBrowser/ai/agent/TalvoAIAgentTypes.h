#pragma once
// The browsing agent's conversation, the model's tool calls and replies, what
// a tool hands back, and the page remix offered to the user.
#include <optional>
#include <string>
#include <vector>

struct TalvoAIAgentToolCall {
  std::string id;
  std::string name;
  std::string arguments; // JSON text of an object

  bool operator==(const TalvoAIAgentToolCall&) const = default;
};

struct TalvoAIAgentMessage {
  enum class Role { user, assistant, tool };

  Role role = Role::user;
  std::optional<std::string> content; // a tool message: the tool's result
  std::optional<std::string> toolCallID;
  std::optional<std::string> toolName;
  std::vector<TalvoAIAgentToolCall> toolCalls; // assistant messages only

  bool operator==(const TalvoAIAgentMessage&) const = default;
};

struct TalvoAIAgentReply {
  std::string content;
  std::vector<TalvoAIAgentToolCall> toolCalls;

  bool operator==(const TalvoAIAgentReply&) const = default;
};

struct TalvoAIAgentToolOutcome {
  std::string text; // handed back to the model
  std::optional<std::string> note;
  std::optional<std::string> finalSummary; // only from finish

  bool operator==(const TalvoAIAgentToolOutcome&) const = default;
};

struct TalvoAIRemixPreview {
  std::string patchID;
  std::string contentHash;
  bool persistsForRefresh = false; // a replay script re-applies it after a reload
  bool isSaved = false;
  std::string css; // what Save keeps

  bool operator==(const TalvoAIRemixPreview&) const = default;
};
