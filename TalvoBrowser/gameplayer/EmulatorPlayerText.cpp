/*
 * Formats a slot number through the language's texts, with plain digits when the key itself comes
 * back.
 */
#include "gameplayer/EmulatorPlayerText.h"

#include <fmt/format.h>

#include "language/AppLanguage.h"

namespace gameplayer {

std::string slotNumberText(std::int64_t slot) {
  std::string text = AppLanguage::localized(slotNumberKey, slot);
  if (text == slotNumberKey) return fmt::format("{}", slot);
  return text;
}

} // namespace gameplayer
