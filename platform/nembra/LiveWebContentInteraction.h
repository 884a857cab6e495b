#pragma once
// A page's live interaction with its content (playing media, touch input).
// Controls over the page may keep a reference to one; nothing is asked of it yet.
namespace nembra {

class LiveWebContentInteraction {
public:
  virtual ~LiveWebContentInteraction() = default;
};

} // namespace nembra
