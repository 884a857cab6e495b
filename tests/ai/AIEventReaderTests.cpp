/*
 * Drives TalvoAIEventReader with provider answers as raw text and checks the pieces, the last
 * state and the error that come out. readAll is the usual path: it makes a new reader, feeds
 * chunks while the state is reading, then calls finish once, so no state passes from one case to
 * the next. One test also calls TalvoAIClient::delta directly, to check how text is taken from an
 * event that is already parsed.
 */
#include <gtest/gtest.h>

#include "AIFakeProvider.h"
#include "ai/TalvoAIEventReader.h"

using namespace aitest;

namespace {

struct ReadResult {
  std::vector<std::string> pieces;
  // Holds what the last feed returned; finish does not change it, and with no chunks it stays at
  // reading.
  TalvoAIEventReader::State state = TalvoAIEventReader::State::reading;
  std::optional<TalvoAIClientError> error;
};

// Feeds the body in the given pieces, then ends it.
ReadResult readAll(TalvoAIWireDialect dialect, const std::vector<std::string>& chunks) {
  TalvoAIEventReader reader(dialect);
  ReadResult result;
  for (const auto& chunk : chunks) {
    result.state = reader.feed(chunk, result.pieces);
    // Chunks after a done or tooLarge state never reach the reader, so the state kept is the one
    // that stopped it.
    if (result.state != TalvoAIEventReader::State::reading) break;
  }
  // finish may add pieces as well: a last line without its line end is only known to be complete
  // once the input is over.
  if (auto end = reader.finish(result.pieces); !end) result.error = end.error();
  return result;
}

// size must not be 0, or the loop would never move on. The last part may be shorter: 10 bytes
// split by 4 give 4, 4 and 2. An empty body gives no parts.
std::vector<std::string> splitEvery(const std::string& body, std::size_t size) {
  std::vector<std::string> parts;
  for (std::size_t at = 0; at < body.size(); at += size) parts.push_back(body.substr(at, size));
  return parts;
}

const auto chat = TalvoAIWireDialect::chatCompletions;

} // namespace

TEST(AIEventReader, LinesSplitOnAnyLineEndAcrossPieces) {
  std::string body = openAIEvent("Hel") + openAIEvent("lo") + openAIEvent(", wor") + openAIEvent("ld");
  for (const std::string& ending : {std::string("\n"), std::string("\r\n"), std::string("\r")}) {
    std::string converted;
    for (char c : body) converted += c == '\n' ? ending : std::string(1, c);
    // Size 1 puts the \r and \n of one line end into separate feeds and cuts inside the JSON; 4096
    // is more than the whole body, so it arrives in one piece.
    for (std::size_t size : {1u, 2u, 3u, 7u, 4096u}) {
      SCOPED_TRACE("ending " + std::to_string(ending.size()) + " piece size " + std::to_string(size));
      const auto result = readAll(chat, splitEvery(converted, size));
      EXPECT_EQ(result.pieces, (std::vector<std::string>{"Hel", "lo", ", wor", "ld"}));
      EXPECT_FALSE(result.error);
    }
  }
  // A last line without its line end still counts.
  auto last = readAll(chat, {"data: " + nlohmann::json{{"choices", {{{"delta", {{"content", "end"}}}}}}}.dump()});
  EXPECT_EQ(last.pieces, std::vector<std::string>{"end"});
}

TEST(AIEventReader, DoneEndsReadingAndOddLinesAreSkipped) {
  const auto result =
      readAll(chat, {": comment\nevent: message\nid: 3\nretry: 10\n", "data: not json\ndata: [1,2]\ndata: \"text\"\n",
                     "data:{\"error\":{\"message\":\"overloaded\"}}\n", "data:" + openAIEvent("one").substr(5),
                     "data: {\"choices\":[{\"delta\":{\"content\":null}}]}\n",
                     "data: {\"choices\":[{\"delta\":{\"content\":\"\"}}]}\n", "data: \t[DONE]  \n",
                     openAIEvent("after"), "junk {"});
  // Broken JSON and the error event do not stop the reader, and null or empty content adds no
  // piece, so the one real text is all that is left.
  EXPECT_EQ(result.pieces, std::vector<std::string>{"one"});
  EXPECT_EQ(result.state, TalvoAIEventReader::State::done);
  EXPECT_FALSE(result.error);

  // "Data:" is not "data:".
  EXPECT_EQ(readAll(chat, {"Data: " + openAIEvent("x").substr(6)}).error, TalvoAIClientError::emptyResponse());
  // Error events alone are an empty answer.
  EXPECT_EQ(readAll(chat, {"data: {\"error\":{\"message\":\"bad\"}}\n\n"}).error, TalvoAIClientError::emptyResponse());
}

TEST(AIEventReader, DeltaRulesPerDialect) {
  using Json = nlohmann::json;
  struct Case {
    TalvoAIWireDialect dialect;
    Json event;
    // No value means the event carries no text at all; an empty string means it carries a text
    // that is empty.
    std::optional<std::string> text;
  };
  const auto messages = TalvoAIWireDialect::messages;
  const auto gemini = TalvoAIWireDialect::generateContent;
  // Only the first choice counts, so a and b give "a", while the text parts of a gemini candidate
  // are joined, x and y to "xy", past parts that have no text.
  const std::vector<Case> cases{
      {chat, Json::parse(R"({"choices":[{"delta":{"content":"a"}},{"delta":{"content":"b"}}]})"), "a"},
      {chat, Json::parse(R"({"choices":[]})"), std::nullopt},
      {chat, Json::parse(R"({"choices":[{"delta":{"role":"assistant"}}]})"), std::nullopt},
      {chat, Json::parse(R"({"choices":[1]})"), std::nullopt},
      {messages, Json::parse(R"({"type":"content_block_delta","delta":{"type":"text_delta","text":"t"}})"), "t"},
      {messages,
       Json::parse(R"({"type":"content_block_delta","delta":{"type":"input_json_delta","partial_json":"{"}})"),
       std::nullopt},
      {messages, Json::parse(R"({"type":"message_start","message":{"content":[]}})"), std::nullopt},
      {gemini, Json::parse(R"({"candidates":[{"content":{"parts":[{"text":"x"},{},{"inline":1},{"text":"y"}]}}]})"),
       "xy"},
      {gemini, Json::parse(R"({"candidates":[{"content":{"parts":[{"text":""}]}}]})"), ""},
      {gemini, Json::parse(R"({"promptFeedback":{"blockReason":"SAFETY"}})"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event.dump());
    EXPECT_EQ(TalvoAIClient::delta(c.event, c.dialect), c.text);
  }
  // An empty Gemini text yields no piece.
  EXPECT_EQ(readAll(gemini, {dataLine(cases[8].event)}).error, TalvoAIClientError::emptyResponse());
  // The cases are picked by index, so a row added above them changes which events are read here.
  EXPECT_EQ(readAll(messages, {dataLine(cases[6].event), dataLine(cases[5].event)}).error,
            TalvoAIClientError::emptyResponse());
}

TEST(AIEventReader, AnAnswerThatWasNotStreamed) {
  const std::string compact = R"({"choices":[{"message":{"role":"assistant","content":"Whole answer"}}]})";
  auto result = readAll(chat, {compact.substr(0, 10), compact.substr(10) + "\n"});
  EXPECT_EQ(result.pieces, std::vector<std::string>{"Whole answer"});
  EXPECT_FALSE(result.error);

  // Pretty-printed: only its first line starts with "{", so nothing usable is left.
  const std::string pretty = nlohmann::json::parse(compact).dump(2);
  EXPECT_EQ(readAll(chat, {pretty}).error, TalvoAIClientError::emptyResponse());

  // The tool_use block has no text and is passed over; the texts around it come out as one piece.
  const std::string anthropic = R"({"content":[{"type":"text","text":"A"},{"type":"tool_use","id":"1"},{"text":"B"}]})";
  EXPECT_EQ(readAll(TalvoAIWireDialect::messages, {anthropic}).pieces, std::vector<std::string>{"AB"});
  const std::string gemini = R"({"candidates":[{"content":{"parts":[{"text":"G"}]}}]})";
  EXPECT_EQ(readAll(TalvoAIWireDialect::generateContent, {gemini}).pieces, std::vector<std::string>{"G"});

  // Once text was streamed the fallback is not looked at.
  EXPECT_EQ(readAll(chat, {openAIEvent("s"), compact + "\n"}).pieces, std::vector<std::string>{"s"});
}

TEST(AIEventReader, OverlongLinesAndFallbacksEndTheRequest) {
  const std::string longLine(TalvoAIEventReader::maxLineBytes + 1, 'x');
  // The same line, one byte over the cap, comes once in parts of 64 KiB with no line end and once
  // whole with its line end, so the cap has to hold for unfinished lines too.
  for (const auto& pieces : {splitEvery(longLine, 64 * 1024), std::vector<std::string>{longLine + "\n"}}) {
    auto result = readAll(chat, pieces);
    EXPECT_EQ(result.state, TalvoAIEventReader::State::tooLarge);
    EXPECT_EQ(result.error, TalvoAIClientError::invalidResponse());
  }
  ReadResult result;
  // A line of exactly the cap is fine.
  EXPECT_NE(readAll(chat, {std::string(TalvoAIEventReader::maxLineBytes, 'x') + "\n"}).state,
            TalvoAIEventReader::State::tooLarge);

  // Lines that start with "{" are kept as a possible whole answer, and their sum is limited too:
  // five lines of 524,290 bytes, line ends included, make 2,621,450 bytes.
  const std::string fallbackLine = "{" + std::string(512 * 1024, 'y') + "\n";
  result = readAll(chat, std::vector<std::string>(5, fallbackLine));
  EXPECT_EQ(result.state, TalvoAIEventReader::State::tooLarge);
  EXPECT_EQ(result.error, TalvoAIClientError::invalidResponse());
}
