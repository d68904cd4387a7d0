#include "devices/serial_adapters.h"

#include <algorithm>
#include <string_view>
#include <system_error>

namespace vrz {
namespace {

namespace fs = std::filesystem;

bool LeadsToCharacterDevice(const fs::path& path) {
  std::error_code error;  // a dangling link or a loop is an error: not a device
  return fs::is_character_file(path, error);
}

// The names in `folder`; none when it is missing or cannot be read.
std::vector<std::string> EntryNames(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  fs::directory_iterator entry(folder, error);
  for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
    names.push_back(entry->path().filename().string());
  }
  return names;
}

// Whether `name` is `prefix` and a number ("ttyUSB12"); `digits` is the
// number without its leading zeros.
bool DeviceNumber(std::string_view name, std::string_view prefix, std::string_view& digits) {
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return false;
  digits = name.substr(prefix.size());
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
  return true;
}

// ttyUSB<n> then ttyACM<n> under <deviceRoot>/dev, by number.
std::vector<std::string> NumberedAdapters(const fs::path& devFolder) {
  std::vector<std::string> found;
  const std::vector<std::string> names = EntryNames(devFolder);
  for (const std::string_view prefix : {"ttyUSB", "ttyACM"}) {
    std::vector<std::pair<std::string_view, std::string_view>> numbered;  // digits, name
    for (const std::string& name : names) {
      std::string_view digits;
      if (DeviceNumber(name, prefix, digits)) numbered.emplace_back(digits, name);
    }
    // Whole numbers compare by their count of digits first; the name breaks
    // a tie between "ttyUSB1" and "ttyUSB01".
    std::sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) {
      if (a.first.size() != b.first.size()) return a.first.size() < b.first.size();
      return a < b;
    });
    for (const auto& [digits, name] : numbered) {
      const fs::path path = devFolder / name;
      if (LeadsToCharacterDevice(path)) found.push_back(path.string());
    }
  }
  return found;
}

}  // namespace

std::vector<std::string> UsbSerialAdapters(const fs::path& deviceRoot) {
  const fs::path byId = deviceRoot / "dev" / "serial" / "by-id";
  std::vector<std::string> names = EntryNames(byId);
  std::sort(names.begin(), names.end());
  std::vector<std::string> found;
  for (const std::string& name : names) {
    const fs::path path = byId / name;
    if (LeadsToCharacterDevice(path)) found.push_back(path.string());
  }
  if (!found.empty()) return found;
  return NumberedAdapters(deviceRoot / "dev");
}

std::string ChooseSerialPort(int number, const char* setting, const fs::path& deviceRoot) {
  if (setting != nullptr && *setting != '\0') return setting;
  const std::vector<std::string> adapters = UsbSerialAdapters(deviceRoot);
  const size_t index = static_cast<size_t>(number - 1);
  if (index < adapters.size()) return adapters[index];
  return (deviceRoot / "dev" / ("ttyS" + std::to_string(number - 1))).string();
}

}  // namespace vrz
