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
namespace {

// The engine's serialised list, newest layout first: a version, the entries
// (each with its frame's state) and the current index. A frame's state holds
// the body a form sent (index 10) and its child frames (index 11).
constexpr const char* sessionStateTypes[] = {
    "(qa(s(ssssasmayxx(ii)dm(sa(uaysxmxmds))av)u)mu)",
    "(qa(ts(ssssasmayxx(ii)dm(sa(uaysxmxmds))av)u)mu)",
};
constexpr const char* frameStateType = "(ssssasmayxx(ii)dm(sa(uaysxmxmds))av)";
constexpr gsize frameBodyIndex = 10;

using Variant = runtime::GObjectRef<GVariant>;

// The value with every form body left out (a sign-in form's body carries its
// password), rebuilt child by child; other values as they are.
GVariant* withoutFormBodies(GVariant* value) {
  if (!g_variant_is_container(value)) return g_variant_ref_sink(value);
  const bool frame = g_variant_is_of_type(value, G_VARIANT_TYPE(frameStateType));
  GVariantBuilder builder;
  g_variant_builder_init(&builder, g_variant_get_type(value));
  const gsize count = g_variant_n_children(value);
  for (gsize index = 0; index < count; ++index) {
    const auto child = Variant::adopt(g_variant_get_child_value(value, index));
    if (frame && index == frameBodyIndex) {
      g_variant_builder_add_value(
          &builder, g_variant_new_maybe(g_variant_type_element(g_variant_get_type(child.get())), nullptr));
    } else {
      const auto cleaned = Variant::adopt(withoutFormBodies(child.get()));
      g_variant_builder_add_value(&builder, cleaned.get()); // takes a reference of its own
    }
  }
  return g_variant_ref_sink(g_variant_builder_end(&builder));
}

// None when the bytes are in no layout this engine writes (or not in its
// normal form: damaged or not written by it).
std::optional<std::string> historyWithoutFormBodies(GBytes* bytes) {
  for (const char* type : sessionStateTypes) {
    const auto state = Variant::adopt(g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE(type), bytes, FALSE)));
    if (!g_variant_is_normal_form(state.get())) continue;
    const auto cleaned = Variant::adopt(withoutFormBodies(state.get()));
    const auto cleanedBytes = runtime::GObjectRef<GBytes>::adopt(g_variant_get_data_as_bytes(cleaned.get()));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(cleanedBytes.get(), &size));
    if (!data || size == 0) return std::nullopt;
    return std::string(data, size);
  }
  return std::nullopt;
}

} // namespace

std::optional<std::string> WebPageModel::sessionHistory() const {
  if (destroyed || !view || browsingMode.isPrivate()) return std::nullopt;
  const auto state =
      runtime::GObjectRef<WebKitWebViewSessionState>::adopt(webkit_web_view_get_session_state(view.get()));
  if (!state) return std::nullopt;
  const auto bytes = runtime::GObjectRef<GBytes>::adopt(webkit_web_view_session_state_serialize(state.get()));
  if (!bytes) return std::nullopt;
  return historyWithoutFormBodies(bytes.get());
}

bool WebPageModel::restoreSessionHistory(std::string_view bytes, const foundation::URL& url) {
  if (destroyed || !view || loadAsked || bytes.empty()) return false;
  const auto stored = runtime::GObjectRef<GBytes>::adopt(g_bytes_new(bytes.data(), bytes.size()));
  const auto checked = historyWithoutFormBodies(stored.get());
  if (!checked) return false;
  const auto data = runtime::GObjectRef<GBytes>::adopt(g_bytes_new(checked->data(), checked->size()));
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
