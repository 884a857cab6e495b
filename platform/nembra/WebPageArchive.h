#pragma once
// The shown page as one MHTML archive, as the engine writes it.
#include <webkit/webkit.h>

#include <functional>
#include <optional>
#include <string>

namespace nembra {

// The completion runs once on the main thread: the archive bytes, or none
// when the engine could not write one.
void makePageArchive(WebKitWebView* view, std::function<void(std::optional<std::string>)> completion);

} // namespace nembra
