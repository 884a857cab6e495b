// Sign-in, find, snapshots and the reads and commands that run in the page.
#include "runtime/ScopedConnection.h"
#include "support/ShownWebPage.h"

using namespace pagetest;

namespace {

// Stateless, so one handler serves both the first load and the retry with credentials: only the
// exact header value gets the page titled "inside", and anything else, a missing header included,
// gets the 401. The tests tell the two apart by page title.
LoopbackResponse basicAuthProtected(const testsupport::LoopbackRequest& request) {
  // "reader:secret"
  if (request.header("Authorization") == "Basic cmVhZGVyOnNlY3JldA==") return LoopbackResponse::html("<title>inside</title>");
  auto refused = LoopbackResponse::withStatus(401, "<title>refused</title>");
  // The challenge header turns the 401 into a sign-in request. Its realm text is what the test
  // below expects to find in the raised request.
  refused.headers.emplace_back("WWW-Authenticate", "Basic realm=\"Talvo Test\"");
  return refused;
}

// Turns a call that answers through a callback into one that returns its value: start receives a
// callback that stores the result, and the main loop spins until it has. T cannot be deduced from
// a lambda, so callers name it. If no answer comes in time the expectation fails and the caller
// gets T{}, so T must be default constructible.
template <typename T>
T await(const std::function<void(std::function<void(T)>)>& start) {
  // The optional keeps "not answered yet" apart from an answer that is itself empty. When T is an
  // optional too, an empty one still counts as an answer and ends the wait.
  std::optional<T> value;
  start([&](T result) { value = std::move(result); });
  EXPECT_TRUE(testsupport::spinUntil([&] { return value.has_value(); }));
  return value.value_or(T{});
}

} // namespace

TEST_F(PageTest, ABasicAuthPageRaisesOneRequestThatSubmitAnswers) {
  server.handle("/private", basicAuthProtected);
  std::vector<nembra::WebHTTPAuthenticationRequest> requests;
  nembra::answerWith(page->events().httpAuthenticationRequested,
                     [&](const nembra::WebHTTPAuthenticationRequest& request) { requests.push_back(request); });
  page->load(url(server.url("/private")));
  TALVO_WAIT_UNTIL(requests.size() == 1);
  // The wait above ends at the first request. This extra time lets a duplicate show up before the
  // count is checked again.
  testsupport::spinFor(std::chrono::milliseconds(200));
  // An assertion rather than an expectation, because the lines below index the first element.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].host, "127.0.0.1");
  EXPECT_EQ(requests[0].realm, "Talvo Test");
  EXPECT_EQ(page->signIn().pendingRequests(), requests);

  page->signIn().submit(foundation::UUID(), "wrong", "id"); // an unknown request changes nothing
  EXPECT_EQ(page->signIn().pendingRequests().size(), 1u);
  // The id picks the request to answer, followed by user name and password. The load that was held
  // at the 401 then goes on by itself, with no second load call, until the title is "inside".
  page->signIn().submit(requests[0].id, "reader", "secret");
  TALVO_WAIT_UNTIL(page->title() == "inside");
  EXPECT_TRUE(page->signIn().pendingRequests().empty());
  // Still one: accepted credentials raise no further request.
  EXPECT_EQ(requests.size(), 1u);
}

// Cancelling must drop the request from the pending list at once and let the load finish, with
// nothing sent to the server on the user's behalf.
TEST_F(PageTest, CancellingASignInEndsTheLoadWithoutCredentials) {
  server.handle("/private", basicAuthProtected);
  std::optional<nembra::WebHTTPAuthenticationRequest> request;
  nembra::answerWith(page->events().httpAuthenticationRequested,
                     [&](const nembra::WebHTTPAuthenticationRequest& r) { request = r; });
  page->load(url(server.url("/private")));
  TALVO_WAIT_UNTIL(request.has_value());
  page->signIn().cancel(request->id);
  EXPECT_TRUE(page->signIn().pendingRequests().empty());
  TALVO_WAIT_UNTIL(!page->isLoading());
  // Leaves time for a late retry to reach the server, so that the checks below would see it.
  testsupport::spinFor(std::chrono::milliseconds(200));
  EXPECT_NE(page->title(), "inside");
  // Goes through every request the server received, not just the last one, since a single one with
  // the header would mean that credentials had been sent.
  for (const auto& received : server.requests()) EXPECT_FALSE(received.header("Authorization"));
}

// The page has three matches for "lantern": the plain word, the capitalised one and the start of
// "lanterns". Matching therefore ignores case and does not ask for whole words.
TEST_F(PageTest, FindCountsMatchesAndMovesAroundThem) {
  server.handle("/words", LoopbackResponse::html(
                              "<p>The lantern glowed. A second Lantern hung by the door.</p><p>lanterns everywhere</p>"
                              "<p>no match here</p>"));
  ASSERT_TRUE(shown->loadAndWait(server.url("/words")));
  auto find = [&](const std::string& query, nembra::WebFindNavigation navigation) {
    return await<nembra::WebFindMatchState>(
        [&](auto done) { page->find().updateMatches(query, navigation, std::move(done)); });
  };
  // The state is the current match, counted from 1, and then the total. A new query with no
  // navigation already stands on its first match, hence {1, 3}.
  EXPECT_EQ(find("lantern", nembra::WebFindNavigation::none), (nembra::WebFindMatchState{1, 3}));
  EXPECT_EQ(find("lantern", nembra::WebFindNavigation::next), (nembra::WebFindMatchState{2, 3}));
  EXPECT_EQ(find("lantern", nembra::WebFindNavigation::next), (nembra::WebFindMatchState{3, 3}));
  // Moving wraps at both ends: next from match 3 goes to 1, and previous from 1 goes back to 3.
  EXPECT_EQ(find("lantern", nembra::WebFindNavigation::next), (nembra::WebFindMatchState{1, 3}));
  EXPECT_EQ(find("lantern", nembra::WebFindNavigation::previous), (nembra::WebFindMatchState{3, 3}));
  EXPECT_EQ(find("zeppelin", nembra::WebFindNavigation::none), (nembra::WebFindMatchState{0, 0}));
  // With nothing found, a step must stay at {0, 0} instead of wrapping to a match that does not
  // exist.
  EXPECT_EQ(find("zeppelin", nembra::WebFindNavigation::next), (nembra::WebFindMatchState{0, 0}));
  EXPECT_EQ(find("", nembra::WebFindNavigation::none), (nembra::WebFindMatchState{0, 0}));

  // A request overtaken by the next one is still answered, once.
  int firstAnswers = 0;
  // This call is not awaited, so the next one is made before the main loop has been spun for it.
  // The counter would stay at 0 if the overtaken callback were dropped and reach 2 if it were
  // called twice.
  page->find().updateMatches("door", nembra::WebFindNavigation::none,
                             [&](nembra::WebFindMatchState) { ++firstAnswers; });
  EXPECT_EQ(find("door", nembra::WebFindNavigation::none), (nembra::WebFindMatchState{1, 1}));
  EXPECT_EQ(firstAnswers, 1);
  page->find().clearMatches();
}

// The body has no margin, so the page is exactly as tall as its 3000 pixel block and the full
// snapshot's height can be checked to the pixel.
TEST_F(PageTest, SnapshotsCoverTheVisibleAreaOrTheWholePage) {
  server.handle("/tall", LoopbackResponse::html(
                             "<html><body style='margin:0'><div style='height:3000px;background:linear-gradient(red,blue)'>"
                             "</div></body></html>"));
  ASSERT_TRUE(shown->loadAndWait(server.url("/tall")));
  auto visible = await<runtime::GObjectRef<GdkTexture>>(
      [&](auto done) { page->scripts().snapshot(nembra::WebSnapshotRegion::visible, std::move(done)); });
  auto full = await<runtime::GObjectRef<GdkTexture>>(
      [&](auto done) { page->scripts().snapshot(nembra::WebSnapshotRegion::fullPage, std::move(done)); });
  ASSERT_TRUE(visible);
  ASSERT_TRUE(full);
  const int viewHeight = gtk_widget_get_height(GTK_WIDGET(page->webView()));
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(page->webView()));
  // Widget heights are in logical pixels and textures in device pixels, so both expectations need
  // the scale factor. At scale 2 the full page is 6000 rows high.
  EXPECT_EQ(gdk_texture_get_height(visible.get()), viewHeight * scale);
  EXPECT_EQ(gdk_texture_get_height(full.get()), 3000 * scale);
}

// The article mixes content to keep with content to leave out: a script element, an inline click
// handler and a javascript: link. Each read below is checked for what it keeps, what it drops and
// where its limit cuts.
TEST_F(PageTest, ReadsOfThePageRespectTheirLimits) {
  server.handle("/article", LoopbackResponse::html(R"js(<html><head><title>Story</title>
    <link rel="icon" sizes="16x16" href="/small.png"><link rel="icon" sizes="64x64" href="/large.png"></head>
    <body><article><h1>Heading</h1><p>First paragraph of the story.</p>
    <blockquote>A quote.</blockquote><img src="/picture.png" alt="Picture">
    <p><a id="link" href="/next">Next part</a> <a href="javascript:void(0)">bad</a></p>
    <p onclick="steal()">Click text</p><script>var hidden = 1;</script></article></body></html>)js"));
  ASSERT_TRUE(shown->loadAndWait(server.url("/article")));

  // "Heading" has seven letters, so a limit of 7 ends the text exactly there. A limit of 0 is
  // valid and gives an empty string.
  EXPECT_EQ(await<std::string>([&](auto done) { page->scripts().visibleText(7, std::move(done)); }), "Heading");
  EXPECT_EQ(await<std::string>([&](auto done) { page->scripts().visibleText(0, std::move(done)); }), "");

  auto snapshot = await<nembra::WebAIPageSnapshot>(
      [&](auto done) { page->scripts().aiPageSnapshot(1000, 10, 5000, std::move(done)); });
  EXPECT_NE(snapshot.text.find("First paragraph"), std::string::npos);
  // The article has two anchors, but the javascript: one is no usable link and is left out. The
  // other comes back with its relative address made absolute.
  ASSERT_EQ(snapshot.links.size(), 1u);
  EXPECT_EQ(snapshot.links[0], (nembra::WebAIPageLink{"Next part", server.url("/next")}));
  EXPECT_EQ(snapshot.html.find("<script"), std::string::npos);
  EXPECT_EQ(snapshot.html.find("onclick"), std::string::npos);
  EXPECT_EQ(snapshot.html.find("javascript:"), std::string::npos);
  // With all three limits at 0 the result equals a default snapshot. A timeout would give the same
  // value, but await has then already failed the test.
  auto empty =
      await<nembra::WebAIPageSnapshot>([&](auto done) { page->scripts().aiPageSnapshot(0, 0, 0, std::move(done)); });
  EXPECT_EQ(empty, nembra::WebAIPageSnapshot{});

  auto epub = await<std::optional<nembra::WebEPUBDocumentSnapshot>>(
      [&](auto done) { page->scripts().epubDocumentSnapshot(10000, std::move(done)); });
  ASSERT_TRUE(epub);
  EXPECT_EQ(epub->title, "Story");
  // Guards the indexes up to 3 below. Blocks come in document order: heading, paragraph, quote,
  // image. The paragraphs after the image may add more, so this is a lower bound.
  ASSERT_GE(epub->blocks.size(), 4u);
  EXPECT_EQ(epub->blocks[0].kind, nembra::WebEPUBDocumentSnapshot::Block::Kind::heading);
  EXPECT_EQ(epub->blocks[1].text, "First paragraph of the story.");
  EXPECT_EQ(epub->blocks[2].kind, nembra::WebEPUBDocumentSnapshot::Block::Kind::quote);
  EXPECT_EQ(epub->blocks[3].imageURL, url(server.url("/picture.png")));

  // The limit of 1 has to pick between two declared icons. The 64x64 one wins although it is
  // declared second, so the order is by size and not by position in the page.
  auto icons =
      await<std::vector<foundation::URL>>([&](auto done) { page->scripts().declaredIconURLs(1, std::move(done)); });
  EXPECT_EQ(icons, std::vector<foundation::URL>{url(server.url("/large.png"))});
  EXPECT_FALSE(await<std::optional<std::string>>([&](auto done) {
    page->scripts().declaredIconData(2 << 20, std::move(done));
  })) << "the icon files do not exist";
}

TEST_F(PageTest, ContextElementsAreFoundUnderAPoint) {
  server.handle("/links", LoopbackResponse::html(R"js(<html><body><article><h1>Heading</h1>
    <p><a id="link" href="/next">Next part</a></p><p><img id="image" src="/missing.png" alt="Missing" width=40 height=40></p>
    </article></body></html>)js"));
  ASSERT_TRUE(shown->loadAndWait(server.url("/links")));
  // Asks the page where the element is and probes two pixels inside its top left corner, in
  // viewport coordinates. The doubled braces are fmt's escape for literal ones; only the single
  // pair takes the id.
  auto elementAt = [&](const char* id) {
    auto box = shown->evaluate(fmt::format("const r = document.getElementById('{}').getBoundingClientRect();"
                                           "return {{x: r.left + 2, y: r.top + 2}};", id));
    return await<std::optional<nembra::WebPageContextElement>>([&](auto done) {
      page->scripts().contextMenuElement(box->at("x").get<double>(), box->at("y").get<double>(), std::move(done));
    });
  };
  auto link = elementAt("link");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->kind, nembra::WebPageContextElement::Kind::link);
  EXPECT_EQ(link->url, url(server.url("/next")));
  EXPECT_EQ(link->text, "Next part");
  // The picture is never served, but its fixed 40 by 40 size still gives the element a box to hit.
  // Its address and alt text come from the markup, not from a loaded image.
  auto image = elementAt("image");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->kind, nembra::WebPageContextElement::Kind::image);
  EXPECT_EQ(image->imageURL, url(server.url("/missing.png")));
  EXPECT_EQ(image->text, "Missing");
  // This point is far from the short content at the top left, and a miss gives an empty optional
  // rather than an element of some default kind.
  EXPECT_FALSE(await<std::optional<nembra::WebPageContextElement>>(
      [&](auto done) { page->scripts().contextMenuElement(790, 590, std::move(done)); }));
}

TEST_F(PageTest, ReaderModesToggleAndReportPagesWithoutText) {
  std::string longText;
  // Ten repeated sentences give the article enough text for the reader. The other page has a
  // single word in a plain block, which must count as unavailable.
  for (int i = 0; i < 10; ++i) longText += "<p>This is a sentence of a longer article that a reader view can show.</p>";
  server.handle("/long", LoopbackResponse::html("<title>Long</title><article>" + longText + "</article>"));
  server.handle("/empty", LoopbackResponse::html("<title>Empty</title><div>menu</div>"));
  using R = nembra::WebReaderModeToggleResult;
  ASSERT_TRUE(shown->loadAndWait(server.url("/long")));
  EXPECT_EQ(await<R>([&](auto done) { page->readingModes().toggleReaderMode(std::move(done)); }), R::enabled);
  // The reader is an element added to the page's own document, so a script can look it up by id.
  EXPECT_EQ(shown->evaluate("return !!document.getElementById('__talvo-reader');"), nlohmann::json(true));
  EXPECT_EQ(await<R>([&](auto done) { page->readingModes().toggleReaderMode(std::move(done)); }), R::disabled);
  // The plain reader was switched off just before, so this toggle starts from no reader at all.
  // The vertical one uses the same element id and differs in its writing mode.
  EXPECT_EQ(await<R>([&](auto done) { page->readingModes().toggleVerticalReaderMode(std::move(done)); }), R::enabled);
  EXPECT_EQ(shown->evaluate("return getComputedStyle(document.getElementById('__talvo-reader')).writingMode;"),
            nlohmann::json("vertical-rl"));
  ASSERT_TRUE(shown->loadAndWait(server.url("/empty")));
  EXPECT_EQ(await<R>([&](auto done) { page->readingModes().toggleReaderMode(std::move(done)); }), R::unavailable);
}

TEST_F(PageTest, ScrollCommandsMoveThePageAndReportSamples) {
  server.handle("/tall", LoopbackResponse::html("<html><body style='margin:0'><div style='height:5000px'></div>"
                                                "<video></video></body></html>"));
  std::vector<nembra::WebPageScrollSample> samples;
  // Declared after the vector, so it is destroyed before the vector its handler fills.
  runtime::ScopedConnection sampling = page->events().verticallyScrolled.connect(
      [&](const nembra::WebPageScrollSample& sample) { samples.push_back(sample); });
  ASSERT_TRUE(shown->loadAndWait(server.url("/tall")));
  auto scrollY = [&] { return shown->evaluate("return window.scrollY;").value_or(0).get<double>(); };
  // The scroll commands take no callback, so each step polls the position until the page has
  // moved.
  page->scripts().jumpToBottom();
  TALVO_WAIT_UNTIL(scrollY() > 4000);
  // Samples arrive separately from the position read by script, so they need a wait of their own.
  TALVO_WAIT_UNTIL(!samples.empty() && samples.back().offsetY > 4000);
  // A lower bound, because the video adds its own height to the 5000 pixel block.
  EXPECT_GE(samples.back().contentHeight, 5000);
  page->scripts().pageUp();
  TALVO_WAIT_UNTIL(scrollY() < 4400 - 100);
  page->scripts().jumpToTop();
  // Waiting for exactly 0 makes the next check count only what pageDown moves.
  TALVO_WAIT_UNTIL(scrollY() == 0);
  page->scripts().pageDown();
  TALVO_WAIT_UNTIL(scrollY() > 100);

  page->readingModes().toggleAudioOnlyMode();
  // Reads the element's inline style, so the mode has to set visibility on the video itself.
  TALVO_WAIT_UNTIL(shown->evaluate("return document.querySelector('video').style.visibility;") == nlohmann::json("hidden"));
}

TEST_F(PageTest, ScriptEvaluationReturnsJSONOrNothingWhenItThrows) {
  server.handle("/page", LoopbackResponse::html("<title>t</title>"));
  ASSERT_TRUE(shown->loadAndWait(server.url("/page")));
  // The arguments become variables in the script and return as JSON: 2 + 3 gives 5. The quote
  // inside s would break the script if the value were pasted in as bare text.
  EXPECT_EQ(shown->evaluate("return {sum: a + b, label: s};", {{"a", 2}, {"b", 3}, {"s", "x\"y"}}),
            (nlohmann::json{{"sum", 5}, {"label", "x\"y"}}));
  EXPECT_FALSE(shown->evaluate("throw new Error('no');"));
  // A script that returns undefined has succeeded, so it gives a JSON null, unlike the empty
  // optional of one that throws.
  EXPECT_EQ(shown->evaluate("return undefined;"), nlohmann::json(nullptr));
}

TEST_F(PageTest, TheContainerHostsOneViewAndKeepsTheBottomInset) {
  EXPECT_EQ(gtk_widget_get_parent(GTK_WIDGET(page->webView())), GTK_WIDGET(shown->container->gobj()));
  shown->container->setBottomViewportInset(44.4);
  // A GTK margin is a whole number of pixels, so 44.4 becomes 44.
  EXPECT_EQ(gtk_widget_get_margin_bottom(GTK_WIDGET(page->webView())), 44);
  // Moving the page into another container takes the view along.
  nembra::WebViewContainer second(*page, 0);
  EXPECT_EQ(gtk_widget_get_parent(GTK_WIDGET(page->webView())), GTK_WIDGET(second.gobj()));
  // A widget has one parent at a time, so the first container must have let go of the view and be
  // left empty.
  EXPECT_EQ(shown->container->get_first_child(), nullptr);
}
