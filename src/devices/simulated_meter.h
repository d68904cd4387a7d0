#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>

#include "devices/meter_model.h"
#include "pc/cp437.h"
#include "pc/serial_link.h"

namespace vrz {

class FrontEnd;
class Machine;

// The name the user is told for the simulated meter behind a port.
inline constexpr std::string_view kSimulatedMeterName = "le pH-mètre simulé"_cp437;

// The simulated meter plugged into a UART, inside the program. Bytes take
// the time of the line at the programmed rate (10 bits each; 9600 baud until
// programmed) and the meter thinks for `responseMs` before it answers, so
// that a reading loop runs at a meter's pace rather than as fast as the
// processor goes. Its line is never lost.
class SimulatedMeterLink : public SerialLink {
 public:
  SimulatedMeterLink(std::shared_ptr<MeterModel> meter, FrontEnd& clock, int responseMs = 20);

  void Configure(const LineSettings& settings) override;
  void SetModemLines(bool, bool) override {}
  void Send(uint8_t byte) override;
  bool SendBacklogged() const override { return false; }
  size_t Receive(std::span<uint8_t> into) override;
  void DiscardReceived() override;
  LinkWait WaitFor(bool receive, bool transmit) override;
  void WaitEnded(uint8_t) override {}
  LinkState State() override { return LinkState::kUp; }
  uint32_t LineChanges() const override { return 0; }

  MeterModel& meter() { return *meter_; }

 private:
  struct Arriving {
    double atMs;
    uint8_t byte;
  };
  bool ByteArrived() const;

  std::shared_ptr<MeterModel> meter_;
  FrontEnd& clock_;
  int responseMs_;
  double byteMs_ = 10.0 * 1000.0 / 9600;
  double sendingUntilMs_ = 0;
  std::deque<Arriving> arriving_;
};

// The simulated meter for a port of `machine`: it follows the volumes the
// console reads, as the bench's burette would.
std::unique_ptr<SerialLink> MakeSimulatedMeterLink(Machine& machine);

}  // namespace vrz
