#include "devices/simulated_meter.h"

#include <algorithm>
#include <cmath>

#include "pc/console.h"
#include "pc/front_end.h"

namespace vrz {
namespace {
// The longest reply that waits in the simulated line; more is dropped, as an
// overrun UART drops bytes.
constexpr size_t kLineCapacity = 4096;
}  // namespace

SimulatedMeterUart::SimulatedMeterUart(std::shared_ptr<MeterModel> meter, FrontEnd& frontEnd,
                                       Console& console, int responseMs)
    : meter_(std::move(meter)), frontEnd_(frontEnd), console_(console), responseMs_(responseMs) {}

double SimulatedMeterUart::ByteMs() const {
  const int divisor = divisorHigh_ << 8 | divisorLow_;
  if (divisor == 0) return 0;
  return 10.0 * 1000.0 * divisor / uart::kBaseRate;
}

bool SimulatedMeterUart::ByteArrived() {
  return !arriving_.empty() &&
         arriving_.front().atMs <= static_cast<double>(frontEnd_.NowMs());
}

uint8_t SimulatedMeterUart::ReadRegister(uint16_t offset) {
  if (offset == uart::kLsr) {
    dataReadyShown_ = ByteArrived();
    return uart::kTransmitterEmpty | (dataReadyShown_ ? uart::kDataReady : 0);
  }
  if (offset != uart::kRbr || (lcr_ & uart::kDivisorLatch) != 0) return 0xFF;
  if (dataReadyShown_ && !arriving_.empty()) {
    rbr_ = arriving_.front().byte;
    arriving_.pop_front();
  } else {
    // A read that did not wait for data ready empties the receiver: all
    // that already came is dropped, as the one-byte register was emptied.
    while (ByteArrived()) {
      rbr_ = arriving_.front().byte;
      arriving_.pop_front();
    }
  }
  dataReadyShown_ = false;
  return rbr_;
}

void SimulatedMeterUart::WriteRegister(uint16_t offset, uint8_t value) {
  const bool latch = (lcr_ & uart::kDivisorLatch) != 0;
  if (offset == uart::kLcr) {
    lcr_ = value;
  } else if (offset == uart::kDll && latch) {
    divisorLow_ = value;
  } else if (offset == uart::kDlm && latch) {
    divisorHigh_ = value;
  } else if (offset == uart::kThr && !latch) {
    const double now = static_cast<double>(frontEnd_.NowMs());
    sendingUntilMs_ = std::max(now, sendingUntilMs_) + ByteMs();
    const std::string reply = meter_->Receive(value, frontEnd_.NowMs());
    double at = sendingUntilMs_ + (reply.empty() ? 0 : responseMs_);
    for (char c : reply) {
      if (arriving_.size() >= kLineCapacity) break;
      at += ByteMs();
      arriving_.push_back({at, static_cast<uint8_t>(c)});
    }
  }
}

bool SimulatedMeterUart::WaitLineStatus(uint8_t bits, int timeoutMs) {
  if ((bits & uart::kTransmitterEmpty) != 0) return true;
  const int64_t deadline = DeadlineAfter(frontEnd_, timeoutMs);
  for (;;) {
    if (ByteArrived()) return true;
    int64_t wake = deadline;
    if (!arriving_.empty()) {
      const auto at = static_cast<int64_t>(std::ceil(arriving_.front().atMs));
      wake = deadline < 0 ? at : std::min(deadline, at);
    }
    if (!WaitUntil(frontEnd_, console_, wake) && wake == deadline) return ByteArrived();
  }
}

}  // namespace vrz
