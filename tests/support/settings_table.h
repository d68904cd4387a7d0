#pragma once

#include <map>
#include <optional>
#include <string>

#include "main/settings.h"

namespace vrz::testing {

// Variables and their values, as a test sets an environment.
using Environment = std::map<std::string, std::string>;

// The settings the composition root reads from that environment.
inline Settings SettingsFor(const Environment& environment) {
  return SettingsFrom([&environment](const std::string& name) -> std::optional<std::string> {
    const auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  });
}

}  // namespace vrz::testing
