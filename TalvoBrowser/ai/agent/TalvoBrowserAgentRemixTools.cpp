// The page remix tools of the agent's toolbox: inspection with redaction and
// a context hash, CSS patches that must quote that hash, their verification,
// removal and clearing, and the AI centre card's keep, undo and clear.
#include "ai/agent/TalvoAIRemixPolicy.h"
#include "ai/agent/TalvoAgentMasking.h"
#include "ai/agent/TalvoAgentText.h"
#include "ai/agent/TalvoBrowserAgentToolbox.h"
#include "sitesettings/UserAgentSettings.h"

namespace {

using Json = nlohmann::json;

// Limits in user-perceived characters, as firstCharacters cuts them, not in bytes.
constexpr std::size_t linkTextCharacters = 160;
constexpr std::size_t variableNameCharacters = 80;
constexpr std::size_t variableValueCharacters = 160;
constexpr const char* staleMessage = "inspect_page must be run again before changing this document";

// An ok from the page is not enough: exactly one style must be there and its content must match.
// An ok result with a style count of 2 is turned down.
bool isApplied(const nembra::WebAIRemixPatchResult& result) {
  return result.ok && result.styleCount == 1 && result.contentMatches;
}

// The count must be 0 as well, so an ok result that still finds a style is a failed removal.
bool isRemoved(const nembra::WebAIRemixPatchResult& result) { return result.ok && result.styleCount == 0; }

// Used once a postcondition has failed, so a failure must not carry the code "OK". An ok result
// with code "OK" and 2 styles gives POSTCONDITION_FAILED, while PAGE_GONE passes through as it is.
std::string failedCode(const nembra::WebAIRemixPatchResult& result) {
  return result.code == "OK" || result.code.empty() ? "POSTCONDITION_FAILED" : result.code;
}

} // namespace

std::string TalvoBrowserAgentToolbox::redactSecrets(std::string_view input) { return talvoagent::maskedText(input); }

// The one shape of a refused or failed change. Refusals made before the page is asked pass 0 as
// the style count; later ones pass the count the page reported.
std::string TalvoBrowserAgentToolbox::mutationFailure(std::string_view code, std::string_view message,
                                                      std::string_view patchID, int styleCount) {
  return document(
      Json{{"code", code}, {"message", message}, {"ok", false}, {"patch_id", patchID}, {"style_count", styleCount}});
}

// The gate before a change by the model: it must quote the hash of the latest inspection, and the
// page must still show that same document. The result holds a raw page pointer, so use it at once
// and do not keep it for a callback; callbacks go through inputs.sourcePage again.
std::optional<TalvoBrowserAgentToolbox::RemixContext>
TalvoBrowserAgentToolbox::remixContext(const std::string& contextHash) const {
  // An empty hash is refused outright, and so is a hash from an earlier inspection, since just the
  // latest one is kept.
  if (contextHash.empty() || !latestContextHash || *latestContextHash != contextHash || !latestDocumentRevision)
    return std::nullopt;
  auto* page = inputs.sourcePage && inputs.sourcePage->exists() ? inputs.sourcePage.get() : nullptr;
  // Another revision means another document than the inspected one, even if the address is the
  // same.
  if (!page || page->documentRevision() != *latestDocumentRevision) return std::nullopt;
  const auto url = page->currentURL();
  if (!url) return std::nullopt;
  const auto key = TalvoAIRemixPolicy::pageKey(*url);
  const auto contextKey = TalvoAIRemixPolicy::pageKey(inputs.context.url());
  // Keys are compared, not whole addresses. The page must also still match the address this
  // toolbox was given as its context.
  if (!key || !contextKey || *key != *contextKey) return std::nullopt;
  return RemixContext{page, *url, *key};
}

// ---- inspect_page --------------------------------------------------------------

void TalvoBrowserAgentToolbox::inspectPage(Completion completion) {
  // Three page calls run one after the other: verifying the pending patch, the text and HTML
  // snapshot, then the visual snapshot. The page can go away or the run can end between them, so
  // each callback checks both again before it touches anything. The hash that permits changes is
  // stored in the last step, so an inspection cut short gives no new one.
  auto* page = inputs.sourcePage && inputs.sourcePage->exists() ? inputs.sourcePage.get() : nullptr;
  const auto url = page ? page->currentURL() : std::nullopt;
  const auto key = url ? TalvoAIRemixPolicy::pageKey(*url) : std::nullopt;
  const auto contextKey = TalvoAIRemixPolicy::pageKey(inputs.context.url());
  if (!key || !contextKey || *key != *contextKey) {
    // Both are forgotten together, so a hash handed out earlier no longer permits a change, even
    // if the user returns to the page.
    latestContextHash.reset();
    latestDocumentRevision.reset();
    return completion({errorDocument("STALE_CONTEXT", "the originating document is no longer active"), {}, {}});
  }
  // The callbacks compare this copy with the current run. One that belongs to an earlier run stops
  // without storing or answering anything.
  const auto generation = runGeneration;
  const std::string pageKey = *key;
  // The pending patch is verified first, so the snapshot shows it.
  verifyPendingPatch(*page, pageKey, [this, generation, pageKey, completion](std::optional<Json> verified) {
    // The page is taken from inputs again, because the pointer from above may be out of date by
    // now. This lambda needs no lifetime guard of its own: verifyPendingPatch calls it at once or
    // from a callback it has guarded.
    if (!isCurrent(generation) || !inputs.sourcePage || !inputs.sourcePage->exists()) return;
    inputs.sourcePage->aiPageSnapshot(
        inspectTextLength, inspectLinkCount, inspectHTMLLength,
        lifetime.guard([this, generation, pageKey, verified, completion](nembra::WebAIPageSnapshot snapshot) {
          if (!isCurrent(generation) || !inputs.sourcePage || !inputs.sourcePage->exists()) return;
          inputs.sourcePage->aiRemixVisualSnapshot(lifetime.guard(
              [this, generation, pageKey, verified, completion,
               snapshot = std::move(snapshot)](std::optional<nembra::WebAIRemixVisualSnapshot> visual) {
                if (!isCurrent(generation) || !inputs.sourcePage || !inputs.sourcePage->exists()) return;
                auto& source = *inputs.sourcePage;
                noteOwnPageRead();
                // Masked before hashing, so the hash covers the same text and HTML that the reply
                // carries.
                const auto redactedText = masked(snapshot.text);
                const auto redactedHTML = masked(snapshot.html, talvoagent::PageForm::html);
                const int revision = source.documentRevision();
                // Ties the hash to the session, the page, the revision and the masked content. If
                // the revision goes from 3 to 4, the hash changes even when the text does not, so
                // a patch quoting the old one is refused as stale.
                const auto hash = talvoagent::sha256Text(remixSessionID + "\n" + pageKey + "\n" +
                                                         std::to_string(revision) + "\n" + redactedText + "\n" +
                                                         redactedHTML);
                // Stored as a pair, since remixContext needs both. This replaces the hash of any
                // earlier inspection.
                latestContextHash = hash;
                latestDocumentRevision = revision;

                Json links = Json::array();
                // The limit was already given to the page; the loop holds to it whatever number
                // came back.
                for (std::size_t index = 0; index < snapshot.links.size() && index < inspectLinkCount; ++index) {
                  const auto& link = snapshot.links[index];
                  // The reply carries the link's page key, not its raw address. A link whose
                  // address cannot be read or has no key stays in the list with an empty href.
                  const auto linkURL = agentURL(link.href);
                  const auto linkKey = linkURL ? TalvoAIRemixPolicy::pageKey(*linkURL) : std::nullopt;
                  links.push_back(Json{{"text", redactSecrets(talvoagent::firstCharacters(link.text, linkTextCharacters))},
                                       {"href", linkKey.value_or("")}});
                }
                // The truncated flag measures the text before masking, since masking can change
                // its length. It compares with >=, because a snapshot cut at the limit has exactly
                // that length; a text that just fits is therefore reported as truncated too.
                Json pageObject{
                    {"url", pageKey},
                    {"title", redactSecrets(source.title())},
                    {"visible_text_sample", redactedText},
                    {"sanitized_html", redactedHTML},
                    {"links", std::move(links)},
                    {"truncated", talvoagent::characterCount(snapshot.text) >= inspectTextLength ||
                                      talvoagent::characterCount(snapshot.html) >= inspectHTMLLength},
                };
                // Without a visual snapshot the field is left out and the inspection still
                // succeeds.
                if (visual) {
                  Json variables = Json::object();
                  // The cut and masked name is the key, so two names that agree in their first 80
                  // characters share one entry and the later value stays.
                  for (const auto& [name, value] : visual->cssVariables)
                    variables[redactSecrets(talvoagent::firstCharacters(name, variableNameCharacters))] =
                        redactSecrets(talvoagent::firstCharacters(value, variableValueCharacters));
                  Json elements = Json::array();
                  for (const auto& element : visual->visibleElements)
                    elements.push_back(Json{{"tag", element.tag},
                                            {"role", redactSecrets(element.role)},
                                            {"text", redactSecrets(element.text)},
                                            {"foreground", redactSecrets(element.foreground)},
                                            {"background", redactSecrets(element.background)},
                                            {"font_size", redactSecrets(element.fontSize)},
                                            {"font_weight", redactSecrets(element.fontWeight)}});
                  pageObject["visual_summary"] = Json{
                      {"viewport",
                       {{"width", visual->viewportWidth},
                        {"height", visual->viewportHeight},
                        {"scroll_x", visual->scrollX},
                        {"scroll_y", visual->scrollY}}},
                      {"style",
                       {{"foreground", redactSecrets(visual->foreground)},
                        {"background", redactSecrets(visual->background)},
                        {"font_family", redactSecrets(visual->fontFamily)},
                        {"font_size", redactSecrets(visual->fontSize)},
                        {"css_variables", std::move(variables)}}},
                      {"visible_elements", std::move(elements)}};
                }
                Json result{{"ok", true}, {"code", "OK"}, {"context_hash", hash}, {"page", std::move(pageObject)}};
                // Present just when a patch was pending. The outer ok speaks for the inspection
                // alone, so it is true even when verified_patch reports a failure.
                if (verified) result["verified_patch"] = *verified;
                completion({document(result), {}, {}});
              }));
        }));
  });
}

// Applies the pending CSS again under the same ID and judges the page's answer, instead of relying
// on the earlier success. With nothing pending it answers at once with no value, which inspectPage
// leaves out of its reply.
void TalvoBrowserAgentToolbox::verifyPendingPatch(TalvoAgentPage& page, const std::string& pageKey,
                                                  std::function<void(std::optional<Json>)> completion) {
  if (!latestPendingPatchID || !pendingRemixCSS.contains(*latestPendingPatchID)) return completion(std::nullopt);
  const auto patchID = *latestPendingPatchID;
  // Copied, because an undo or a save may drop the map entry before the page answers.
  const auto css = pendingRemixCSS.at(patchID);
  const auto generation = runGeneration;
  page.applyAIRemixCSS(
      patchID, css, pageKey,
      lifetime.guard([this, generation, patchID, css, completion](nembra::WebAIRemixPatchResult result) {
        if (!isCurrent(generation)) return;
        // The patch stays pending after a failure, so the next inspection tries it again.
        if (!isApplied(result)) {
          return completion(Json{{"ok", false},
                                 {"code", result.code},
                                 {"patch_id", patchID},
                                 {"style_count", result.styleCount},
                                 {"content_matches", result.contentMatches}});
        }
        const auto hash = TalvoAIRemixPolicy::contentHash(css);
        // The preview is set here, after the check, and not in applyCSS, which clears it. A patch
        // that has been applied but not yet verified therefore has no preview.
        latestPreview = TalvoAIRemixPreview{patchID, hash, pendingRemixScripts.contains(patchID), false, css};
        // Ends the verification, so later inspections do not apply the CSS again. The CSS and
        // script entries stay for the card's keep and undo.
        latestPendingPatchID.reset();
        completion(Json{{"ok", true},
                        {"code", "OK"},
                        {"patch_id", patchID},
                        {"content_hash", hash},
                        {"style_count", 1},
                        {"content_matches", true}});
      }));
}

// ---- mutations -----------------------------------------------------------------

void TalvoBrowserAgentToolbox::injectCSS(const std::string& patchID, const std::string& css,
                                         const std::string& contextHash, bool allowed, Completion completion) {
  // Whatever the request said, the user sees every style before it shows.
  if (allowed && remixContext(contextHash) && TalvoAIRemixPolicy::validate(patchID, css).ok) {
    // The user is asked just about a style that would pass now. The answer can take a while and
    // the page may change meanwhile, so applyCSS repeats all the checks afterwards.
    return askFirst(
        actionRequest(TalvoAgentActionRequest::Kind::style, css),
        [this, patchID, css, contextHash, completion] { applyCSS(patchID, css, contextHash, true, completion); },
        completion);
  }
  // Reached when one of the checks failed. applyCSS finds the reason again and answers with its
  // code, without bothering the user.
  applyCSS(patchID, css, contextHash, allowed, completion);
}

// Checks run from the cheapest refusal to the change itself: permission, context, the style's
// rules, then the script. The page is touched after all of them, and the toolbox's records change
// once the page has confirmed the style.
void TalvoBrowserAgentToolbox::applyCSS(const std::string& patchID, const std::string& css,
                                        const std::string& contextHash, bool allowed, Completion completion) {
  if (!allowed)
    return completion({mutationFailure("MUTATION_NOT_AUTHORIZED", "the user did not request a page transformation",
                                       patchID, 0), {}, {}});
  const auto context = remixContext(contextHash);
  if (!context) return completion({mutationFailure("STALE_CONTEXT", staleMessage, patchID, 0), {}, {}});
  const auto validation = TalvoAIRemixPolicy::validate(patchID, css);
  if (!validation.ok) return completion({mutationFailure(validation.code, validation.message, patchID, 0), {}, {}});
  // Built before the page changes, so a script that cannot be generated leaves no style behind.
  // Tabs that are not standard get none: their patch works, but is not replayed on refresh and
  // cannot be saved.
  std::optional<UserScriptRecord> script;
  if (inputs.privacy == ostrel::TabPrivacy::standard) {
    script = TalvoAIRemixPolicy::userScriptRecord(context->url, patchID, css);
    if (!script)
      return completion(
          {mutationFailure("SCRIPT_BUILD_FAILED", "the UserScript plugin could not be generated", patchID, 0), {}, {}});
  }
  const auto generation = runGeneration;
  // Copied out of the context, whose page pointer must not be used in the callback.
  const auto pageKey = context->pageKey;
  context->page->applyAIRemixCSS(
      patchID, css, pageKey,
      lifetime.guard([this, generation, patchID, css, pageKey, script, completion](nembra::WebAIRemixPatchResult result) {
        if (!isCurrent(generation)) return;
        // Nothing is recorded for a failed patch, so the next inspection does not look for it.
        if (!isApplied(result))
          return completion(
              {mutationFailure(failedCode(result), "CSS patch postcondition failed", patchID, result.styleCount), {}, {}});
        // The replay is installed after the style is confirmed, so a refresh cannot bring back CSS
        // that failed.
        if (script && inputs.sourcePage) {
          inputs.sourcePage->installAIRemixRefreshReplay(script->id, pageKey, script->code);
          pendingRemixScripts[patchID] = *script;
        }
        // Using a patch ID again replaces its CSS.
        pendingRemixCSS[patchID] = css;
        // One ID is remembered: after patches A and B without an inspection between them, the next
        // inspection verifies B, while A keeps its entries in the maps.
        latestPendingPatchID = patchID;
        // The old preview describes an earlier state of the page; the next successful verification
        // sets a new one.
        latestPreview.reset();
        completion({document(Json{{"ok", true},
                                  {"code", "OK"},
                                  {"message", "CSS patch applied; call inspect_page again to verify the visible result "
                                              "before finishing"},
                                  {"patch_id", patchID},
                                  {"content_hash", TalvoAIRemixPolicy::contentHash(css)},
                                  {"style_count", 1},
                                  {"requires_visual_verification", true},
                                  {"persists_for_refresh", script.has_value()},
                                  {"saved_as_plugin", false}}),
                    {},
                    {}});
      }));
}

void TalvoBrowserAgentToolbox::removePatch(const std::string& patchID, const std::string& contextHash, bool allowed,
                                           Completion completion) {
  // Same order as applyCSS, but the user is not asked first: removing a style shows nothing new.
  if (!allowed)
    return completion({mutationFailure("MUTATION_NOT_AUTHORIZED", "the user did not request undo", patchID, 0), {}, {}});
  const auto context = remixContext(contextHash);
  if (!context) return completion({mutationFailure("STALE_CONTEXT", staleMessage, patchID, 0), {}, {}});
  // The validator takes an ID and a style together; this minimal rule fills the style's place so
  // that the ID can be checked.
  const auto validation = TalvoAIRemixPolicy::validate(patchID, "html{}");
  if (!validation.ok) return completion({mutationFailure(validation.code, validation.message, patchID, 0), {}, {}});
  const auto generation = runGeneration;
  context->page->removeAIRemixCSS(
      patchID, context->pageKey,
      lifetime.guard([this, generation, patchID, completion](nembra::WebAIRemixPatchResult result) {
        if (!isCurrent(generation)) return;
        // On failure the records stay, so the removal can be tried again.
        if (!isRemoved(result))
          return completion(
              {mutationFailure(failedCode(result), "CSS patch removal failed", patchID, result.styleCount), {}, {}});
        if (auto script = pendingRemixScripts.find(patchID); script != pendingRemixScripts.end()) {
          // The ID is read from the entry before the next line erases it.
          if (inputs.sourcePage) inputs.sourcePage->removeAIRemixRefreshReplay(script->second.id);
          pendingRemixScripts.erase(script);
        }
        pendingRemixCSS.erase(patchID);
        // An empty optional compares unequal to any ID, so it needs no check of its own.
        if (latestPendingPatchID == patchID) latestPendingPatchID.reset();
        if (latestPreview && latestPreview->patchID == patchID) latestPreview.reset();
        completion({document(Json{{"ok", true},
                                  {"code", "OK"},
                                  {"message", "CSS patch and refresh replay removed"},
                                  {"patch_id", patchID},
                                  {"style_count", 0}}),
                    {},
                    {}});
      }));
}

void TalvoBrowserAgentToolbox::clearAllPatches(const std::string& contextHash, bool allowed, Completion completion) {
  if (!allowed)
    return completion({mutationFailure("MUTATION_NOT_AUTHORIZED", "the user did not request clearing transformations",
                                       "", 0), {}, {}});
  const auto context = remixContext(contextHash);
  if (!context) return completion({mutationFailure("STALE_CONTEXT", staleMessage, "", 0), {}, {}});
  const auto generation = runGeneration;
  // The page clears all AI styles at once, and isRemoved then requires that none is left. No patch
  // ID is involved, hence the empty one in the failures.
  context->page->clearAIRemixCSS(
      context->pageKey, lifetime.guard([this, generation, completion](nembra::WebAIRemixPatchResult result) {
        if (!isCurrent(generation)) return;
        if (!isRemoved(result))
          return completion(
              {mutationFailure(failedCode(result), "clearing AI CSS patches failed", "", result.styleCount), {}, {}});
        if (inputs.sourcePage) inputs.sourcePage->clearAIRemixRefreshReplays();
        // Counted before the map is emptied, or the reply would always say 0.
        const auto removed = static_cast<int>(pendingRemixScripts.size());
        pendingRemixScripts.clear();
        pendingRemixCSS.clear();
        latestPendingPatchID.reset();
        latestPreview.reset();
        completion({document(Json{{"ok", true},
                                  {"code", "OK"},
                                  {"message", "all preview CSS patches and refresh replays cleared"},
                                  {"style_count", 0},
                                  {"removed_preview_count", removed}}),
                    {},
                    {}});
      }));
}

// ---- the card's actions ----------------------------------------------------------

bool TalvoBrowserAgentToolbox::saveRemixAsUserScript(const std::string& patchID) {
  // No script is built for a private tab, so there is nothing to keep. False also covers an
  // unknown patch, one already saved, and a workspace that cannot install scripts.
  if (inputs.privacy == ostrel::TabPrivacy::privateBrowsing) return false;
  const auto script = pendingRemixScripts.find(patchID);
  if (script == pendingRemixScripts.end() || !inputs.workspace.installUserScript) return false;
  std::optional<UserScriptScope> scope;
  // The scope stays empty when the address yields no domain, and the script is then installed
  // without one.
  if (auto domain = UserAgentScope::domainFor(inputs.context.url())) scope = UserScriptScope{*domain, inputs.context.url()};
  inputs.workspace.installUserScript(script->second, scope, false);
  // The site's script takes over from the preview's replay; the CSS stays on the page.
  if (inputs.sourcePage && inputs.sourcePage->exists()) inputs.sourcePage->removeAIRemixRefreshReplay(script->second.id);
  // Erased after its last use, since the lines above still read the script through this iterator.
  // A second save of the same patch finds nothing and returns false.
  pendingRemixScripts.erase(script);
  // With the CSS entry gone, an inspection no longer applies this patch again.
  pendingRemixCSS.erase(patchID);
  if (latestPendingPatchID == patchID) latestPendingPatchID.reset();
  // Marked rather than dropped, so the preview still describes the style on the page.
  if (latestPreview && latestPreview->patchID == patchID) latestPreview->isSaved = true;
  return true;
}

// An action of the card, not of the model: it asks for no context hash or permission and does not
// check the run, so it also works after a later run has begun. It uses the key of whatever page is
// showing now.
void TalvoBrowserAgentToolbox::undoRemix(const std::string& patchID, std::function<void(bool)> completion) {
  auto* page = inputs.sourcePage && inputs.sourcePage->exists() ? inputs.sourcePage.get() : nullptr;
  const auto url = page ? page->currentURL() : std::nullopt;
  const auto key = url ? TalvoAIRemixPolicy::pageKey(*url) : std::nullopt;
  // No page or no usable address: answer false and leave the records as they are.
  if (!key) return completion(false);
  // The replay goes first, so a refresh during the removal does not bring the style back. A patch
  // that was saved has no entry here; its CSS is still taken off the page, but the installed user
  // script is not touched.
  if (auto script = pendingRemixScripts.find(patchID); script != pendingRemixScripts.end())
    page->removeAIRemixRefreshReplay(script->second.id);
  page->removeAIRemixCSS(patchID, *key, lifetime.guard([this, patchID, completion](nembra::WebAIRemixPatchResult result) {
    // The map entries outlive a failed removal, so undo can be tried again.
    if (!isRemoved(result)) return completion(false);
    pendingRemixScripts.erase(patchID);
    pendingRemixCSS.erase(patchID);
    if (latestPendingPatchID == patchID) latestPendingPatchID.reset();
    if (latestPreview && latestPreview->patchID == patchID) latestPreview.reset();
    completion(true);
  }));
}

// The counterpart of undoRemix for all patches, with the same lack of a hash, permission or run
// check.
void TalvoBrowserAgentToolbox::clearRemix(std::function<void(bool)> completion) {
  auto* page = inputs.sourcePage && inputs.sourcePage->exists() ? inputs.sourcePage.get() : nullptr;
  const auto url = page ? page->currentURL() : std::nullopt;
  const auto key = url ? TalvoAIRemixPolicy::pageKey(*url) : std::nullopt;
  if (!key) return completion(false);
  // As in undoRemix, the replays go before the styles they would restore.
  page->clearAIRemixRefreshReplays();
  page->clearAIRemixCSS(*key, lifetime.guard([this, completion](nembra::WebAIRemixPatchResult result) {
    if (!isRemoved(result)) return completion(false);
    // Emptied after the page confirms that no style is left; until then the records still describe
    // what may be on it.
    pendingRemixScripts.clear();
    pendingRemixCSS.clear();
    latestPendingPatchID.reset();
    latestPreview.reset();
    completion(true);
  }));
}
