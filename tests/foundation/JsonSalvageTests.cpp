// Salvage of damaged JSON: an entry whose text is damaged goes, every whole
// one before and after it stays, and a value followed by neither a separator
// nor its list's end is no value.
#include <gtest/gtest.h>

#include "foundation/JsonSalvage.h"

namespace {

using foundation::Json;
using foundation::SalvageEntries;

// The damaged entry goes as a whole, even if just one value deep inside it is broken. In [1,2,3
// the 3 goes too, since the text may have ended in the middle of a longer number.
TEST(JsonSalvage, KeepsEveryWholeEntryAroundTheDamage) {
  const struct {
    const char* name;
    std::string text;
    // Sets what counts as one entry: an element or member of a container under the top, or a
    // member of the top itself.
    SalvageEntries entries;
    const char* expected;
    // Entries kept, in that same unit: [1,2,4] and [5] make 4, while the settings "a" and "c" make
    // 2.
    std::size_t count;
  } cases[] = {
      {"a list's element", R"({"a":[1,2,@,4],"b":[5]})", SalvageEntries::listsUnderTop, R"({"a":[1,2,4],"b":[5]})", 4},
      {"an object's member", R"({"sites":{"a":{"on":true},"b":{"on":tru},"c":{"on":false}}})",
       SalvageEntries::listsUnderTop, R"({"sites":{"a":{"on":true},"c":{"on":false}}})", 2},
      {"a list's last element", R"({"a":[{"t":"x"},{"t":"y"z"}],"b":[{"t":"w"}]})", SalvageEntries::listsUnderTop,
       R"({"a":[{"t":"x"}],"b":[{"t":"w"}]})", 2},
      {"a member of the top", R"({"a":[1],"b" [2],"c":[3]})", SalvageEntries::listsUnderTop, R"({"a":[1],"c":[3]})", 2},
      {"cut inside an entry", R"({"a":[{"x":1},{"x":2},{"x":)", SalvageEntries::listsUnderTop,
       R"({"a":[{"x":1},{"x":2}]})", 2},
      {"a number the end may have cut", R"({"a":[1,2,3)", SalvageEntries::listsUnderTop, R"({"a":[1,2]})", 2},
      {"a setting", "{\n  \"a\": 1,\n  \"b\": {\"x\": 1, \"y\": \"\xff\"},\n  \"c\": 3\n}", SalvageEntries::topMembers,
       R"({"a":1,"c":3})", 2},
      {"a setting whose inside looks like settings",
       "{\n  \"a\": 1,\n  \"b\": {\n    \"x\": \"\x01\",\n    \"y\": 2\n  },\n  \"c\": 3\n}",
       SalvageEntries::topMembers, R"({"a":1,"c":3})", 2},
      {"text after the object", R"({"a":[1]} x)", SalvageEntries::listsUnderTop, R"({"a":[1]})", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto salvaged = foundation::salvageJsonObject(c.text, c.entries);
    ASSERT_TRUE(salvaged);
    EXPECT_EQ(salvaged->document, Json::parse(c.expected));
    EXPECT_EQ(salvaged->entries, c.count);
    // Text after the closing brace costs no entry but still makes the result incomplete.
    EXPECT_FALSE(salvaged->complete);
  }
}

TEST(JsonSalvage, AWholeDocumentReadsAsTheParserReadsIt) {
  // These are inputs where two readers could differ: the largest unsigned 64-bit number, one below
  // the smallest signed one, a byte order mark, a surrogate pair and a repeated key.
  for (const std::string text :
       {R"({})", R"( {"a":[1,-2,3.5e2,18446744073709551615,-9223372036854775809],"b":{"c":null}} )",
        "\xEF\xBB\xBF{\"a\":\"\\u00e9\\ud83d\\ude00\\n\\\"\"}", R"({"a":1,"a":2})"}) {
    SCOPED_TRACE(text);
    const auto salvaged = foundation::salvageJsonObject(text);
    ASSERT_TRUE(salvaged);
    EXPECT_TRUE(salvaged->complete);
    EXPECT_EQ(salvaged->document, Json::parse(text));
  }
  // A well-formed list still gives nothing, because the top must be an object.
  EXPECT_FALSE(foundation::salvageJsonObject("[1]"));
}

} // namespace
