// A page's back-and-forward list kept across restarts.
#include "nembra/WebPageModel.h"

namespace runtime {
template <>
struct GObjectRefTraits<WebKitWebViewSessionState> {
  static WebKitWebViewSessionState* ref(WebKitWebViewSessionState* state) {
    return webkit_web_view_session_state_ref(state);
  }
  static void unref(WebKitWebViewSessionState* state) { webkit_web_view_session_state_unref(state); }
};
} // namespace runtime

namespace nembra {

std::optional<std::string> WebPageModel::sessionHistory() const {
  if (destroyed || !view || browsingMode.isPrivate()) return std::nullopt;
  const auto state =
      runtime::GObjectRef<WebKitWebViewSessionState>::adopt(webkit_web_view_get_session_state(view.get()));
  if (!state) return std::nullopt;
  const auto bytes = runtime::GObjectRef<GBytes>::adopt(webkit_web_view_session_state_serialize(state.get()));
  if (!bytes) return std::nullopt;
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  if (!data || size == 0) return std::nullopt;
  return std::string(data, size);
}

bool WebPageModel::restoreSessionHistory(std::string_view bytes, const foundation::URL& url) {
  if (destroyed || !view || loadAsked || bytes.empty()) return false;
  const auto data = runtime::GObjectRef<GBytes>::adopt(g_bytes_new(bytes.data(), bytes.size()));
  const auto state =
      runtime::GObjectRef<WebKitWebViewSessionState>::adopt(webkit_web_view_session_state_new(data.get()));
  if (!state) return false;
  webkit_web_view_restore_session_state(view.get(), state.get());
  WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view.get());
  WebKitBackForwardListItem* current = webkit_back_forward_list_get_current_item(list);
  const char* uri = current ? webkit_back_forward_list_item_get_uri(current) : nullptr;
  if (!uri || foundation::URL::parse(uri) != url) return false;
  loadAsked = true;
  setError(std::nullopt);
  prepareNavigationTo(url);
  webkit_web_view_go_to_back_forward_list_item(view.get(), current);
  return true;
}

} // namespace nembra
