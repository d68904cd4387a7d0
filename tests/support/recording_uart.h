#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/uart.h"

namespace vrz::testing {

// A UART bus that records every register access in order. LSR and RBR reads
// take their values from scripts first; with the scripts empty, LSR shows a
// byte ready while `incoming` holds one and RBR takes it (a stale RBR keeps
// the last byte). THR writes are kept in `sent` as well. MSR shows the line
// up, with `modemDeltas` until it is read (or its script's values).
class RecordingUart : public UartBus {
 public:
  enum class Op { kRead, kWrite, kWait };
  struct Access {
    Op op;
    uint16_t port;  // for kWait: the base
    uint8_t value;  // for kWait: the LSR bits waited for
    bool operator==(const Access&) const = default;
  };

  std::vector<Access> accesses;
  std::deque<uint8_t> lsrScript;
  std::deque<uint8_t> rbrScript;
  std::deque<uint8_t> msrScript;
  std::string incoming;
  std::string sent;
  uint8_t staleRbr = 0;
  uint8_t modemDeltas = 0;
  int64_t clockMs = 0;
  // Called at each wait, so that a test can make bytes arrive meanwhile.
  std::function<void()> onWait;

  uint8_t Read(uint16_t port) override {
    uint8_t value = 0xFF;
    const uint16_t offset = port & 7;
    if (offset == uart::kLsr) {
      if (!lsrScript.empty()) {
        value = lsrScript.front();
        lsrScript.pop_front();
      } else {
        value = uart::kTransmitterEmpty | (incoming.empty() ? 0 : uart::kDataReady);
      }
    } else if (offset == uart::kRbr) {
      if (!rbrScript.empty()) {
        value = rbrScript.front();
        rbrScript.pop_front();
      } else if (!incoming.empty()) {
        value = static_cast<uint8_t>(incoming.front());
        incoming.erase(0, 1);
      } else {
        value = staleRbr;
      }
      staleRbr = value;
    } else if (offset == uart::kMsr) {
      if (!msrScript.empty()) {
        value = msrScript.front();
        msrScript.pop_front();
      } else {
        value = uart::kCts | uart::kDsr | uart::kDcd | modemDeltas;
        modemDeltas = 0;
      }
    }
    accesses.push_back({Op::kRead, port, value});
    return value;
  }

  void Write(uint16_t port, uint8_t value) override {
    accesses.push_back({Op::kWrite, port, value});
    if ((port & 7) == uart::kThr) sent.push_back(static_cast<char>(value));
  }

  bool WaitLineStatus(uint16_t base, uint8_t bits, int timeoutMs) override {
    accesses.push_back({Op::kWait, base, bits});
    if (onWait) onWait();
    const bool scripted = !lsrScript.empty();
    const bool ready =
        (bits & uart::kTransmitterEmpty) || !incoming.empty() || modemDeltas != 0;
    if (scripted || ready) return true;
    if (timeoutMs >= 0) return false;
    throw std::runtime_error("the program would wait for ever on the fake UART");
  }

  int64_t NowMs() override { return clockMs; }

  std::vector<Access> Writes() const {
    std::vector<Access> writes;
    for (const Access& a : accesses) {
      if (a.op == Op::kWrite) writes.push_back(a);
    }
    return writes;
  }
};

}  // namespace vrz::testing
