#pragma once
// Cuts a long text (a page's visible text, an article) into the chunks that
// read-aloud speaks. Lengths count user-perceived characters, so a cut never
// splits one: an emoji sequence stays whole.
#include <string>
#include <string_view>
#include <vector>

namespace readaloud {

struct ReadAloudTextChunker {
  // What the browser window asks for.
  static constexpr int pageChunkLength = 1200;
  // A smaller maximum is raised to this.
  static constexpr int minimumLimit = 80;

  // Lines become paragraphs (trimmed, blank ones dropped); a paragraph longer
  // than the limit is cut after its last sentence mark inside each window.
  static std::vector<std::string> chunks(std::string_view text, int maxLength);
  // The pieces of one paragraph at the effective limit.
  static std::vector<std::string> pieces(std::string_view paragraph, int limit);
};

} // namespace readaloud
