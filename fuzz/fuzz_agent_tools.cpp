// libFuzzer harness for the browsing agent's tool-argument dispatch: a tool
// call as a model writes it (a tool's name and its JSON arguments) run
// through TalvoBrowserAgentToolbox::execute against a captured page whose
// text and links come from the input too. Only the tools that need no live
// page or network run. Input: a FuzzedDataProvider stream: the tool, whether
// the person asked for a site change, private browsing, the page's text, a
// link, then the arguments' text. Aborts on a broken promise:
// - every call completes exactly once, before execute returns;
// - only finish gives a final summary, only note a note;
// - nothing reaches speech or the site settings unless asked for and allowed.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "ai/agent/TalvoBrowserAgentToolbox.h"
#include "fuzz/FuzzCheck.h"

namespace {

constexpr const char* tools[] = {
    "get_initial_page_links", "read_initial_page", "read_initial_html",     "note",   "speak",
    "get_domain_javascript",  "get_domain_css",    "set_domain_javascript", "finish", "no_such_tool"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string name = input.PickValueInArray(tools);
  const bool allowed = input.ConsumeBool();
  const bool privateTab = input.ConsumeBool();
  const bool confirms = input.ConsumeBool();
  TalvoAIPageContext context("Page", *foundation::URL::parse("https://example.org/a"));
  context.visibleText = input.ConsumeRandomLengthString(400);
  context.sanitizedHTML = input.ConsumeRandomLengthString(400);
  context.links.push_back({input.ConsumeRandomLengthString(80), input.ConsumeRandomLengthString(80)});
  const std::string arguments = input.ConsumeRemainingBytesAsString();

  int spoken = 0, stored = 0;
  TalvoBrowserAgentToolboxInputs inputs{.context = context};
  inputs.privacy = privateTab ? ostrel::TabPrivacy::privateBrowsing : ostrel::TabPrivacy::standard;
  inputs.speak = [&](const std::string&, const std::optional<std::string>&) { ++spoken; };
  inputs.workspace.sitePreferences = [](const foundation::URL&) { return nembra::WebSitePreferences{}; };
  inputs.workspace.setSitePreferences = [&](const nembra::WebSitePreferences&, const foundation::URL&) { ++stored; };
  TalvoBrowserAgentToolbox toolbox(std::move(inputs));
  toolbox.setSiteScriptConfirmation(
      [confirms](const TalvoAgentSiteScriptRequest&, std::function<void(bool)> answer) { answer(confirms); });

  int completions = 0;
  TalvoAIAgentToolOutcome outcome;
  toolbox.execute({"call", name, arguments}, allowed, [&](TalvoAIAgentToolOutcome given) {
    ++completions;
    outcome = std::move(given);
  });
  fuzzCheck(completions == 1, "a tool call that did not complete exactly once");
  if (outcome.finalSummary) fuzzCheck(name == "finish", "a final summary from another tool");
  if (outcome.note) fuzzCheck(name == "note", "a note from another tool");
  if (spoken) fuzzCheck(name == "speak" && spoken == 1, "speech from another tool");
  if (stored)
    fuzzCheck(name == "set_domain_javascript" && allowed && confirms && !privateTab, "a site rule not asked for");
  return 0;
}
