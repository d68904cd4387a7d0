// The reply path on bytes from a meter that may say anything: ReceiveLine,
// then ReadingText, then ParseReal, reply after reply until the bytes run out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data/number_text.h"
#include "serial/meter_dialogue.h"
#include "serial/port_driver.h"

namespace {

// A line that delivers the fuzzer's bytes one by one, then stays silent.
class BytesUart : public vrz::UartBus {
 public:
  std::string_view bytes;
  uint8_t Read(uint16_t port) override {
    if ((port & 7) == vrz::uart::kLsr) {
      return vrz::uart::kTransmitterEmpty | (bytes.empty() ? 0 : vrz::uart::kDataReady);
    }
    if ((port & 7) != vrz::uart::kRbr || bytes.empty()) return 0;
    const auto byte = static_cast<uint8_t>(bytes.front());
    bytes.remove_prefix(1);
    return byte;
  }
  void Write(uint16_t, uint8_t) override {}
  bool WaitLineStatus(uint16_t, uint8_t bits, int) override {
    return (bits & vrz::uart::kTransmitterEmpty) != 0 || !bytes.empty();
  }
  int64_t NowMs() override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BytesUart line;
  line.bytes = std::string_view(reinterpret_cast<const char*>(data), size);
  while (vrz::Exchange(line, "COM1", vrz::kReadingCommand, 0)) {
    if (vrz::MeterReply.size() > vrz::kReplyCapacity) std::abort();
    const std::string number = vrz::ReadingText(vrz::MeterReply);
    if (number.size() + 7 > vrz::kReplyCapacity + 7 || number.size() > vrz::MeterReply.size()) {
      std::abort();
    }
    const vrz::RealParse parsed = vrz::ParseReal(number);
    if (parsed.position != 0 && parsed.value != 0) std::abort();
  }
  if (!vrz::MeterReply.empty()) std::abort();  // a cut reply leaves nothing behind
  return 0;
}
