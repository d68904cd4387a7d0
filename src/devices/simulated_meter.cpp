/*
 * Plays a pH meter on a serial line by giving each reply byte a time of arrival. Send passes the
 * byte to the MeterModel and queues its reply in arriving_; Receive and DiscardReceived take only
 * bytes whose time has come.
 */
#include "devices/simulated_meter.h"

#include <algorithm>
#include <cmath>

#include "pc/front_end.h"
#include "pc/machine.h"

namespace vrz {
namespace {
// The longest reply that waits in the simulated line; more is dropped, as an
// overrun UART drops bytes.
constexpr size_t kLineCapacity = 4096;
}  // namespace

SimulatedMeterLink::SimulatedMeterLink(std::shared_ptr<MeterModel> meter, FrontEnd& clock,
                                       int responseMs)
    : meter_(std::move(meter)), clock_(clock), responseMs_(responseMs) {}

void SimulatedMeterLink::Configure(const LineSettings& settings) {
  // Ten bit times per byte: 9600 baud gives about 1.04 ms.
  if (settings.baudRate > 0) byteMs_ = 10.0 * 1000.0 / settings.baudRate;
}

bool SimulatedMeterLink::ByteArrived() const {
  return !arriving_.empty() && arriving_.front().atMs <= static_cast<double>(clock_.NowMs());
}

void SimulatedMeterLink::Send(uint8_t byte) {
  const int64_t nowMs = clock_.NowMs();
  // A byte sent while another is still leaving starts after it.
  sendingUntilMs_ = std::max(static_cast<double>(nowMs), sendingUntilMs_) + byteMs_;
  const std::string reply = meter_->Receive(byte, nowMs);
  // With byteMs_ 1, responseMs_ 20 and an idle line at 50, sending ends at 51 and a two-byte reply
  // arrives at 72 and 73.
  double at = sendingUntilMs_ + (reply.empty() ? 0 : responseMs_);
  for (char c : reply) {
    if (arriving_.size() >= kLineCapacity) break;
    at += byteMs_;
    arriving_.push_back({at, static_cast<uint8_t>(c)});
  }
}

size_t SimulatedMeterLink::Receive(std::span<uint8_t> into) {
  size_t count = 0;
  while (count < into.size() && ByteArrived()) {
    into[count++] = arriving_.front().byte;
    arriving_.pop_front();
  }
  return count;
}

void SimulatedMeterLink::DiscardReceived() {
  while (ByteArrived()) arriving_.pop_front();
}

LinkWait SimulatedMeterLink::WaitFor(bool receive, bool) {
  LinkWait wait;
  if (receive && !arriving_.empty()) {
    // Rounded up, as waking at 72 for a byte due at 72.4 would find nothing.
    wait.wakeAtMs = static_cast<int64_t>(std::ceil(arriving_.front().atMs));
  }
  return wait;
}

std::unique_ptr<SerialLink> MakeSimulatedMeterLink(Machine& machine) {
  auto meter = std::make_shared<MeterModel>();
  FrontEnd* frontEnd = machine.frontEnd.get();
  auto previous = std::move(machine.console.lineObserver);
  // The earlier observer is kept and called first, so two simulated ports both see each line.
  machine.console.lineObserver = [meter, frontEnd, previous](std::string_view line) {
    if (previous) previous(line);
    meter->ObserveLine(line, frontEnd->NowMs());
  };
  return std::make_unique<SimulatedMeterLink>(meter, *frontEnd);
}

}  // namespace vrz
