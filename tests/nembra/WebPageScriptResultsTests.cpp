// Our page scripts read whatever the page holds: a result of the wrong shape
// or with numbers no int holds gives empty or clamped values, never a throw.
#include "nembra/WebPageScriptResults.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

namespace results = nembra::scriptresults;

// Sends literal text through fromJSONText, so the cases below start from the same Result type that
// the readers take.
results::Result json(const char* text) { return results::fromJSONText(text); }

TEST(WebPageScriptResults, MistypedFieldsGiveEmptyValuesInsteadOfThrowing) {
  // Every field has the wrong type. Neither "yes" nor 1 counts as true, and the text "3" is not
  // parsed as a count. The code is the exception: a number there is kept as its text.
  const auto patch = results::remixPatch(json(R"({"ok":"yes","contentMatches":1,"code":7,"styleCount":"3"})"));
  EXPECT_FALSE(patch.ok);
  EXPECT_FALSE(patch.contentMatches);
  EXPECT_EQ(patch.code, "7");
  EXPECT_EQ(patch.styleCount, 0);
  EXPECT_EQ(results::remixPatch(json("[]")).code, "SCRIPT_FAILED");

  EXPECT_FALSE(results::epubDocumentSnapshot(json("\"text\""), *foundation::URL::parse("https://a.test/")));
  const auto snapshot = results::epubDocumentSnapshot(
      json(R"({"title":5,"blocks":[{"kind":"paragraph","text":"A"},{"kind":"table"},7,{"kind":"image","imageURL":""}]})"),
      *foundation::URL::parse("https://a.test/"));
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->title, "");
  // Of four blocks the table and the bare 7 are dropped. The image stays although its address is
  // empty, so blocks[1] is an image without a URL.
  ASSERT_EQ(snapshot->blocks.size(), 2u) << "unknown kinds and non-objects are left out";
  EXPECT_FALSE(snapshot->blocks[1].imageURL);

  // One of four survives: a number, an empty string and text that does not parse as a URL are all
  // skipped.
  EXPECT_EQ(results::declaredIcons(json(R"(["https://a.test/i.png", 3, "", "not a url"])")).size(), 1u);
  EXPECT_FALSE(results::fromJSONText("{\"unclosed\":"));
  EXPECT_EQ(results::readerToggle(json("\"enabled\"")), nembra::WebReaderModeToggleResult::enabled);
  EXPECT_EQ(results::readerToggle(json("true")), nembra::WebReaderModeToggleResult::failed);
}

TEST(WebPageScriptResults, NumbersAreClampedBeforeTheyBecomeInts) {
  // Converting a double that int cannot hold is undefined behaviour, so the range is applied
  // first. Counts also stop at 0 from below, and a fraction is cut off: 2.9 gives 2.
  const struct {
    const char* count;
    int expected;
  } counts[] = {{"12", 12}, {"1e300", INT_MAX}, {"-1e300", 0}, {"-4", 0}, {"2.9", 2}, {"\"5\"", 0}, {"null", 0}};
  for (const auto& c : counts) EXPECT_EQ(results::translationCount(json(c.count)), c.expected) << c.count;

  const auto batch = results::translationBatch(json(R"({"items":[{"identifier":"p1","text":"Hi"},{"text":"no id"}],
                                                        "pendingCount":1e300,"translatedCount":-3})"));
  // The second item has no identifier and is dropped without spoiling the batch.
  ASSERT_EQ(batch.items.size(), 1u);
  EXPECT_EQ(batch.pendingCount, INT_MAX);
  EXPECT_EQ(batch.translatedCount, 0);

  const auto visual = results::remixVisualSnapshot(
      json(R"({"viewport":{"width":1e300,"height":-1e300,"scrollX":18446744073709551615,"scrollY":3}})"));
  ASSERT_TRUE(visual);
  EXPECT_EQ(visual->viewportWidth, INT_MAX);
  // Geometry may be negative, so unlike the counts it is bounded by INT_MIN and not by 0.
  EXPECT_EQ(visual->viewportHeight, INT_MIN);
  // The input is the largest unsigned 64-bit value, which plain narrowing would turn into -1.
  EXPECT_EQ(visual->scrollX, INT_MAX);
  EXPECT_EQ(visual->scrollY, 3);
}

// A page's text may hold a lone UTF-16 surrogate, which the engine writes as
// its escape: the rest of the result still arrives, the surrogate as U+FFFD.
TEST(WebPageScriptResults, ALoneSurrogateLosesOnlyItself) {
  // In the third case the first high surrogate has no partner and is replaced, while the second
  // pairs with the low one into a single character. In the fifth the backslash itself is escaped,
  // so the text is no surrogate and stays as written. The last is a raw byte that is not valid
  // UTF-8.
  const struct {
    const char* json;
    const char* text;
  } cases[] = {
      {R"({"text":"a\ud83d b"})", "a\uFFFD b"},
      {R"({"text":"a\udc00"})", "a\uFFFD"},
      {R"({"text":"\ud83d\ud83d\ude00"})", "\uFFFD\U0001F600"},
      {R"({"text":"\ud83d\u0041"})", "\uFFFDA"},
      {R"({"text":"\\ud83d"})", "\\ud83d"},
      {"{\"text\":\"a\xff b\"}", "a\uFFFD b"},
  };
  for (const auto& c : cases) {
    const auto snapshot = results::aiPageSnapshot(json(c.json));
    EXPECT_EQ(snapshot.text, c.text) << c.json;
  }
}

} // namespace
