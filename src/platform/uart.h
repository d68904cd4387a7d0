#pragma once

namespace vrz {

// The PC's serial ports as 8250 registers, reached by I/O port number.
class UartBus {
 public:
  virtual ~UartBus() = default;
};

}  // namespace vrz
