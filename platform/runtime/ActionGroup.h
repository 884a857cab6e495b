#pragma once
// Asking a GIO action group for one action by name: whether it is there and
// enabled, whether a switch is on, and running it. A parameter handed in is owned here, so one that
// is not taken does not leak.
#include <gio/gio.h>

#include <string>
#include <string_view>

#include "runtime/GLibOwnership.h"

namespace runtime {

inline bool isActionEnabled(GActionGroup* group, std::string_view name) {
  const std::string key(name);
  return group && g_action_group_has_action(group, key.c_str()) && g_action_group_get_action_enabled(group, key.c_str());
}

// The action is there and its boolean state is on (a switch that is on).
inline bool isActionStateOn(GActionGroup* group, std::string_view name) {
  const std::string key(name);
  if (!group || !g_action_group_has_action(group, key.c_str())) return false;
  const auto state = GObjectRef<GVariant>::adopt(g_action_group_get_action_state(group, key.c_str()));
  return state && g_variant_is_of_type(state.get(), G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(state.get());
}

// Runs the action when it is enabled; returns whether it ran.
inline bool activateAction(GActionGroup* group, std::string_view name, GVariant* parameter = nullptr) {
  const auto owned = GObjectRef<GVariant>::adopt(parameter ? g_variant_ref_sink(parameter) : nullptr);
  if (!isActionEnabled(group, name)) return false;
  g_action_group_activate_action(group, std::string(name).c_str(), owned.get());
  return true;
}

} // namespace runtime
