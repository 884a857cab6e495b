#pragma once
// Hands a URL to the desktop's default handler for its scheme (mail client for
// "mailto", browser for web pages). The completion, on the main thread, says
// whether an application took it.
#include <functional>
#include <string>

using OpenURLAction = std::function<void(const std::string& url, std::function<void(bool accepted)> completion)>;

// The desktop's own launcher (GIO default handlers).
void openExternalURL(const std::string& url, std::function<void(bool accepted)> completion);
