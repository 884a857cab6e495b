#pragma once
// Small operations on a page's engine view for the browser's screens, so that
// nothing outside this library calls the engine by itself.
#include "foundation/URL.h"
#include "runtime/GLibOwnership.h"

#include <webkit/webkit.h>

#include <optional>
#include <string>

namespace nembra {

// The address a navigation goes to; none when it has no usable address.
std::optional<foundation::URL> navigationTarget(WebKitNavigationAction* action);
// The navigation was started by a click on a link.
bool isLinkClick(WebKitNavigationAction* action);
// The navigation a policy decision is asked about; null for a response decision.
WebKitNavigationAction* navigationOfDecision(WebKitPolicyDecision* decision);
// Answers a policy decision: what it asked about goes on (use) or does not happen (ignore).
void useDecision(WebKitPolicyDecision* decision);
void ignoreDecision(WebKitPolicyDecision* decision);
// What a policy decision asks about: a navigation in the view, a new window, or a response to show.
enum class PolicyDecisionKind { navigation, newWindow, response };
PolicyDecisionKind policyDecisionKind(WebKitPolicyDecisionType type);

// The load event moves the main frame to an address: the load started or was redirected.
bool isLoadStartOrRedirect(WebKitLoadEvent event);
// The main frame's new document arrived: its redirects are over.
bool isLoadCommitted(WebKitLoadEvent event);
// The load failed because the engine stopped it on its own account (a response became a download).
bool isLoadInterruptedByPolicy(const GError* error);

// The address the view shows or is loading now, as the engine has it.
std::optional<foundation::URL> viewAddress(WebKitWebView* view);

// The user agent the view's requests carry; none when it has no setting of its own.
std::optional<std::string> viewUserAgent(WebKitWebView* view);
// The view's zoom; 1 means the page's own CSS pixels.
double viewZoom(WebKitWebView* view);
// The page view that holds the widget, itself or one of its parents; null when none does.
WebKitWebView* enclosingWebView(GtkWidget* widget);
// Runs a clipboard editing command in the page's focused frame.
enum class EditingCommand { cut, copy, paste, selectAll };
void runEditingCommand(WebKitWebView* view, EditingCommand command);
// Starts downloading the address on the view's session, as if the page had asked.
runtime::GObjectRef<WebKitDownload> downloadOnSessionOf(WebKitWebView* view, const foundation::URL& url);

} // namespace nembra
