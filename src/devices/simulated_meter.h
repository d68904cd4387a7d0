#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "devices/meter_model.h"
#include "pc/uart.h"

namespace vrz {

class Console;
class FrontEnd;

// A UART with the simulated meter plugged in, inside the program. Bytes take
// the time of the line at the programmed rate (10 bits each) and the meter
// thinks for `responseMs` before it answers, so that a reading loop runs at a
// meter's pace rather than as fast as the processor goes.
class SimulatedMeterUart : public UartChannel {
 public:
  SimulatedMeterUart(std::shared_ptr<MeterModel> meter, FrontEnd& frontEnd, Console& console,
                     int responseMs = 20);

  uint8_t ReadRegister(uint16_t offset) override;
  void WriteRegister(uint16_t offset, uint8_t value) override;
  bool WaitLineStatus(uint8_t bits, int timeoutMs) override;

  MeterModel& meter() { return *meter_; }

 private:
  struct Arriving {
    double atMs;
    uint8_t byte;
  };
  double ByteMs() const;
  bool ByteArrived();

  std::shared_ptr<MeterModel> meter_;
  FrontEnd& frontEnd_;
  Console& console_;
  int responseMs_;
  uint8_t lcr_ = 0x03;
  uint8_t divisorLow_ = 0x0C;
  uint8_t divisorHigh_ = 0;
  uint8_t rbr_ = 0;
  bool dataReadyShown_ = false;
  double sendingUntilMs_ = 0;
  std::deque<Arriving> arriving_;
};

}  // namespace vrz
