/*
 * Checks the suggestion client at two levels. The static parsers, the filter and the endpoint
 * table are called directly on literal input, then a whole client runs against a loopback HTTPS
 * server. The fixture rewrites the client's fixed URLs to that server but keeps path and query, so
 * a test picks the reply for an engine by registering its path. A fetch spins the main loop until
 * the callback runs: an empty list means the client answered with nothing, while nullopt means it
 * did not answer at all, so failure cases expect the empty list.
 */
#include <gtest/gtest.h>

#include <fmt/core.h>

#include "search/SearchSuggestionClient.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"

namespace {

using testsupport::LoopbackRequest;
using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;
using Strings = std::vector<std::string>;

// The reply is a script call with unquoted keys, not plain JSON. A missing or empty list gives
// nothing, and a single element that is not a string empties the whole result, where the
// OpenSearch parser only skips such an element.
TEST(SearchSuggestionParsing, BaiduScript) {
  EXPECT_EQ(SearchSuggestionClient::parseBaiduJSONP(R"(window.baidu.sug({q:"ab",p:false,s:["abc","abd"]});)"),
            (Strings{"abc", "abd"}));
  EXPECT_TRUE(SearchSuggestionClient::parseBaiduJSONP(R"(window.baidu.sug({q:"ab",s:[]});)").empty());
  EXPECT_TRUE(SearchSuggestionClient::parseBaiduJSONP(R"(window.baidu.sug({q:"ab"});)").empty());
  EXPECT_TRUE(SearchSuggestionClient::parseBaiduJSONP(R"(window.baidu.sug({s:["a",1]});)").empty());
  // The closing bracket stands before the list's opening, so a parser that looks for the two ends
  // separately would get a range that runs backwards.
  EXPECT_TRUE(SearchSuggestionClient::parseBaiduJSONP("]s:[").empty());
  // GB 18030 bytes that are not UTF-8.
  EXPECT_EQ(SearchSuggestionClient::parseBaiduJSONP("window.baidu.sug({s:[\"\xB0\xD9\xB6\xC8\"]});"),
            (Strings{"\u767E\u5EA6"}));
}

TEST(SearchSuggestionParsing, ToolbarXML) {
  // The second group holds a suggestion without a data attribute and another element that has one.
  // Both are skipped, so only the element name and the attribute together make a result.
  const std::string reply =
      R"(<?xml version="1.0"?><toplevel><CompleteSuggestion><suggestion data="pie"/></CompleteSuggestion>)"
      R"(<CompleteSuggestion><suggestion/><other data="x"/><suggestion data="pier &amp; co"/></CompleteSuggestion></toplevel>)";
  EXPECT_EQ(SearchSuggestionClient::parseGoogleXML(reply), (Strings{"pie", "pier & co"}));
  // Cutting 20 characters ends the text inside the last closing CompleteSuggestion tag. Both
  // suggestions are complete by then, yet the result is empty: a broken reply gives no partial
  // list.
  EXPECT_TRUE(SearchSuggestionClient::parseGoogleXML(reply.substr(0, reply.size() - 20)).empty());
  EXPECT_TRUE(SearchSuggestionClient::parseGoogleXML("not xml").empty());
  // An external entity is never fetched or expanded.
  EXPECT_TRUE(SearchSuggestionClient::parseGoogleXML(
                  R"(<!DOCTYPE t [<!ENTITY e SYSTEM "file:///etc/passwd">]><t><suggestion data="&e;"/></t>)")
                  .empty());
}

TEST(SearchSuggestionParsing, ToolbarXMLNeverExpandsDeclaredEntities) {
  // Each level repeats the one below ten times, so a single &d; would grow to 1000 copies of "ha",
  // or 2000 characters.
  const std::string laughs =
      R"(<!DOCTYPE t [<!ENTITY a "ha"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">)"
      R"(<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">]>)";
  // Used in an attribute or in text: the reply reads as malformed, not expanded.
  for (const auto& body : {R"(<t><suggestion data="&d;"/></t>)", R"(<t><suggestion data="x"/>&d;</t>)",
                           R"(<t><suggestion data="&a;"/></t>)"}) {
    // The last body uses only the two-letter entity, so the rule is about using a declared entity
    // at all, not about how large it would grow. Predefined entities and numeric references still
    // decode, as the next check shows.
    EXPECT_TRUE(SearchSuggestionClient::parseGoogleXML(laughs + body).empty()) << body;
  }
  // Declared but not used: the suggestions are read as usual.
  EXPECT_EQ(SearchSuggestionClient::parseGoogleXML(laughs + R"(<t><suggestion data="pie &#x26; &lt;3"/></t>)"),
            (Strings{"pie & <3"}));
}

// Three ways to point at an outside definition: the document type itself, a parameter entity and a
// general entity used in text.
TEST(SearchSuggestionParsing, ToolbarXMLReadsNoExternalDefinitions) {
  LoopbackServer server;
  // If this were read, a&x; would become "afetched", which the search for "fetched" below would
  // find.
  server.handle("/t.dtd", LoopbackResponse::text(R"(<!ENTITY x "fetched">)"));
  const auto dtd = server.url("/t.dtd");
  for (const auto& reply :
       {R"(<!DOCTYPE t SYSTEM ")" + dtd + R"("><t><suggestion data="a&x;"/></t>)",
        R"(<!DOCTYPE t [<!ENTITY % p SYSTEM ")" + dtd + R"("> %p;]><t><suggestion data="a&x;"/></t>)",
        R"(<!DOCTYPE t [<!ENTITY x SYSTEM ")" + dtd + R"(">]><t><suggestion data="a"/>&x;</t>)"}) {
    // An empty list passes this loop as well. It only pins down what must not appear; the request
    // count afterwards proves that nothing was loaded.
    for (const auto& suggestion : SearchSuggestionClient::parseGoogleXML(reply))
      EXPECT_EQ(suggestion.find("fetched"), std::string::npos) << reply;
  }
  EXPECT_EQ(server.requestCount("/t.dtd"), 0u);
}

TEST(SearchSuggestionParsing, OpenSearchArray) {
  // The list is the second element of the outer array. The number 3 is skipped and its neighbours
  // stay in order, whereas a wrong outer shape or a cut-off reply gives nothing.
  EXPECT_EQ(SearchSuggestionClient::parseOpenSearchJSON(R"(["q",["a",3,"b"]])"), (Strings{"a", "b"}));
  EXPECT_TRUE(SearchSuggestionClient::parseOpenSearchJSON(R"(["q"])").empty());
  EXPECT_TRUE(SearchSuggestionClient::parseOpenSearchJSON(R"(["q",{"a":1}])").empty());
  EXPECT_TRUE(SearchSuggestionClient::parseOpenSearchJSON(R"({"q":["a"]})").empty());
  EXPECT_TRUE(SearchSuggestionClient::parseOpenSearchJSON("[\"q\",[\"a\"").empty());
}

TEST(SearchSuggestionParsing, ControlCharactersNeverReachASuggestion) {
  // Escaped in every format: a NUL, a bell, a line break, a tab, DEL and a C1 control.
  const Strings expected{"ab", "c d", "e f", "gh", "ij"};
  // The raw string hands the escapes to the parser as text, so the control characters exist only
  // after decoding and have to be cleaned then. A line break or tab becomes a space, keeping words
  // apart; NUL, DEL and U+0085 simply vanish.
  EXPECT_EQ(SearchSuggestionClient::parseOpenSearchJSON(R"(["q",["a\u0000b","c\nd","e\tf","g\u007fh","i\u0085j"]])"),
            expected);
  EXPECT_EQ(SearchSuggestionClient::parseBaiduJSONP(
                R"(window.baidu.sug({q:"q",s:["a\u0000b","c\nd","e\tf","g\u007fh","i\u0085j"]});)"),
            expected);
  EXPECT_EQ(SearchSuggestionClient::parseGoogleXML(R"(<t><suggestion data="c&#10;d"/><suggestion data="e&#9;f"/>)"
                                                   R"(<suggestion data="g&#x7f;h"/><suggestion data="i&#x85;j"/></t>)"),
            (Strings{"c d", "e f", "gh", "ij"})); // XML has no NUL or bell to escape
}

TEST(SearchSuggestionParsing, FilteringDropsQueryBlanksAndFoldedRepeats) {
  // "apple " equals "Apple" once trimmed and case-folded, and the accented form folds to the same
  // key. "pie pan" stays because only a suggestion equal to the query is dropped, not one that
  // contains it.
  EXPECT_EQ(SearchSuggestionClient::filtered({"Apple", "apple ", "\u00C4pple", "  ", "pie pan"}, "pie"),
            (Strings{"Apple", "pie pan"}));
  EXPECT_TRUE(SearchSuggestionClient::filtered({"APPLE"}, "apple").empty());
  // Many repeats among many distinct ones: the first of each folded form, in order.
  Strings many;
  Strings expected;
  // Each of the 1000 numbers comes round three times, each time plain and then accented with
  // padding, which makes 6000 entries. The plain form is pushed first, so the 1000 plain terms of
  // the first round are what must remain.
  for (int i = 0; i < 3000; ++i) {
    many.push_back(fmt::format("term {}", i % 1000));
    many.push_back(fmt::format(" TÉRM {} ", i % 1000));
    if (i < 1000) expected.push_back(fmt::format("term {}", i));
  }
  EXPECT_EQ(SearchSuggestionClient::filtered(many, "pie"), expected);
}

TEST(SearchSuggestionEndpoints, TableAndItemOrder) {
  const auto google = SearchSuggestionClient::endpoint("google", "a&b c", "de");
  ASSERT_TRUE(google);
  // Reading the items back from the URL shows that the query was encoded: a bare & in "a&b c"
  // would have split it and given a fourth item.
  const auto items = google->url.queryItems();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].name, "output");
  EXPECT_EQ(items[1].name, "hl");
  EXPECT_EQ(items[1].value, "de");
  EXPECT_EQ(items[2].value, "a&b c");
  EXPECT_EQ(SearchSuggestionClient::endpoint("startpage-de", "x", "en"),
            SearchSuggestionClient::endpoint("startpage", "x", "en"));
  // Engine names match exactly, so "Google" with a capital has no endpoint although "google" does.
  for (const char* none : {"aol", "so360", "custom:1234", "Google"})
    EXPECT_FALSE(SearchSuggestionClient::endpoint(none, "x", "en")) << none;
}

// Serves the fixed endpoints from a loopback HTTPS server.
class SuggestionServer : public ::testing::Test {
protected:
  // Declared before the client so that it is destroyed after it: the client's rewrite callback
  // uses this server.
  LoopbackServer server;
  std::unique_ptr<SearchSuggestionClient> client;

  // Only the time-out test keeps the client's own limit: the others must not
  // depend on how fast a loaded machine makes its first TLS handshake.
  static constexpr std::chrono::seconds unhurriedTimeout{30};

  explicit SuggestionServer(std::chrono::milliseconds timeout = unhurriedTimeout) {
    SearchSuggestionClient::Options options;
    options.timeout = timeout;
    options.http.tlsDatabase = LoopbackServer::tlsDatabase();
    // Only the origin changes. A Baidu request still arrives as /su with its own query string,
    // which lets tests check what the client would have sent to the real service.
    options.rewriteURL = [this](const foundation::URL& url) {
      auto text = server.httpsURL(url.path());
      if (const auto query = url.query()) text += "?" + *query;
      return text;
    };
    client = std::make_unique<SearchSuggestionClient>(options);
  }

  std::optional<Strings> fetch(const std::string& query, const std::string& engine) {
    // Shared: an answer arriving after the wait gave up must not write into a finished call's frame.
    auto result = std::make_shared<std::optional<Strings>>();
    // The returned token is dropped here and the request still runs to its answer; cancelling
    // takes an explicit cancel().
    client->fetchSuggestions(query, engine, "en", [result](Strings s) { *result = std::move(s); });
    if (!testsupport::spinUntil([&] { return result->has_value(); })) return std::nullopt;
    return *result;
  }
};

TEST_F(SuggestionServer, EachEngineFormatArrivesFiltered) {
  server.handle("/su", LoopbackResponse::text(R"(window.baidu.sug({q:"pi",s:["pie","Pie","pi"]});)"));
  server.handle("/complete/search",
                LoopbackResponse::text(
                    R"(<toplevel><CompleteSuggestion><suggestion data="pie"/></CompleteSuggestion></toplevel>)"));
  server.handle("/ac/", LoopbackResponse::text(R"(["pi",["pie","pizza"]])"));
  server.handle("/suggestions", LoopbackResponse::text(R"(["pi",["pink"]])"));
  // The padded query is trimmed before it is sent, as the recorded wd=pi shows. Of the three
  // suggestions "Pie" goes as a repeat and "pi" as the query itself.
  EXPECT_EQ(fetch(" pi ", "baidu"), (Strings{"pie"}));
  EXPECT_EQ(fetch("pi", "google"), (Strings{"pie"}));
  EXPECT_EQ(fetch("pi", "duckduckgo"), (Strings{"pie", "pizza"}));
  EXPECT_EQ(fetch("pi", "startpage-de"), (Strings{"pink"}));
  // Each fetch waits for its answer before the next starts, so the requests are recorded in call
  // order.
  const auto& requests = server.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].query, "wd=pi&cb=window.baidu.sug");
  EXPECT_EQ(requests[1].query, "output=toolbar&hl=en&q=pi");
  EXPECT_EQ(requests[0].header("User-Agent"), "TalvoBrowser/1.0");
  EXPECT_FALSE(requests[0].header("Cookie"));
}

TEST_F(SuggestionServer, NoRequestForBlankQueryOrEngineWithoutService) {
  // The callback must run even when there is nothing to ask; a client that stayed silent would
  // give nullopt and fail here.
  EXPECT_EQ(fetch("   ", "google"), Strings{});
  EXPECT_EQ(fetch("pi", "aol"), Strings{});
  EXPECT_EQ(fetch("pi", "custom:ABC"), Strings{});
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(SuggestionServer, SizeStatusAndRedirectGiveNothing) {
  // A valid reply padded to exactly the limit, and one byte more.
  auto padded = [](std::size_t size) {
    std::string body = R"(["q",["pie"]])";
    // The spaces go in before the last bracket, where JSON ignores them. The base text has 13
    // characters, so a size of 262144 takes 262131 spaces.
    body.insert(body.size() - 1, std::string(size - body.size(), ' '));
    return body;
  };
  server.handle("/ac/", LoopbackResponse::text(padded(262144)));
  EXPECT_EQ(fetch("q", "duckduckgo"), (Strings{"pie"}));
  server.handle("/ac/", LoopbackResponse::text(padded(262145)));
  EXPECT_EQ(fetch("q", "duckduckgo"), Strings{});

  auto status = [](unsigned code) {
    auto r = LoopbackResponse::text(R"(["q",["pie"]])");
    r.status = code;
    return r;
  };
  // Every reply here carries the same valid body, so only the status decides: 299 is still a
  // success, 300 is not.
  server.handle("/ac/", status(299));
  EXPECT_EQ(fetch("q", "duckduckgo"), (Strings{"pie"}));
  server.handle("/ac/", status(300));
  EXPECT_EQ(fetch("q", "duckduckgo"), Strings{});

  server.handle("/ok", LoopbackResponse::text(R"(["q",["pie"]])"));
  server.handle("/ac/", LoopbackResponse::redirect(server.httpsURL("/ok")));
  EXPECT_EQ(fetch("q", "duckduckgo"), (Strings{"pie"}));
  // The same target as before, but by the server's plain URL. A redirect is followed while it
  // stays on HTTPS and gives nothing when it leaves it.
  server.handle("/ac/", LoopbackResponse::redirect(server.url("/ok")));
  EXPECT_EQ(fetch("q", "duckduckgo"), Strings{});
}

class SuggestionServerWithItsTimeOut : public SuggestionServer {
protected:
  SuggestionServerWithItsTimeOut() : SuggestionServer(SearchSuggestionClient::defaultTimeout) {}
};

TEST_F(SuggestionServerWithItsTimeOut, SlowAnswerGivesNothing) {
  auto slow = LoopbackResponse::text(R"(["q",["pie"]])");
  // Twice the limit, so the client's time-out comes well before the reply. The helper must wait
  // longer than that limit too, or the result would be nullopt instead of an empty list.
  slow.delay = SearchSuggestionClient::defaultTimeout * 2;
  server.handle("/ac/", slow);
  EXPECT_EQ(fetch("q", "duckduckgo"), Strings{});
}

TEST_F(SuggestionServer, CancelledRequestCompletesEmpty) {
  auto slow = LoopbackResponse::text(R"(["q",["pie"]])");
  // Long enough that the request is still open when it is cancelled on the next lines. Cancelling
  // does not silence the callback: it must still run, with an empty list.
  slow.delay = std::chrono::milliseconds(500);
  server.handle("/ac/", slow);
  std::optional<Strings> result;
  auto token = client->fetchSuggestions("q", "duckduckgo", "en", [&](Strings s) { result = std::move(s); });
  token.cancel();
  ASSERT_TRUE(testsupport::spinUntil([&] { return result.has_value(); }));
  EXPECT_TRUE(result->empty());
}

TEST_F(SuggestionServer, AnEmptyQueryCompletesWhileRedrawsAreAlwaysDue) {
  // A busy screen always has a redraw due; the answer must not wait behind it.
  const guint redraws = g_idle_add_full(
      G_PRIORITY_HIGH_IDLE + 20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
  std::optional<Strings> result;
  auto token = client->fetchSuggestions("   ", "duckduckgo", "en", [&](Strings s) { result = std::move(s); });
  // The outcome is kept and the source removed before anything is asserted, because a failing
  // ASSERT returns at once and would leave the endless source running for later tests.
  const bool completed = testsupport::spinUntil([&] { return result.has_value(); });
  g_source_remove(redraws);
  ASSERT_TRUE(completed);
  EXPECT_TRUE(result->empty());
}

} // namespace
