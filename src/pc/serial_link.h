#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "pc/front_end.h"

namespace vrz {

// Rate and character format as the UART's registers program them.
struct LineSettings {
  int baudRate = 0;  // 0: no divisor programmed yet
  int dataBits = 8;
  int stopBits = 1;
  char parity = 'n';  // 'n' none, 'o' odd, 'e' even
  bool operator==(const LineSettings&) const = default;
};

// What a link asks the UART to wait on: a descriptor of the host and/or a
// time on the front end's clock (-1: none) when it has something to do.
struct LinkWait {
  WaitFd fd;  // fd.fd < 0: nothing to watch
  int64_t wakeAtMs = -1;
};

enum class LinkState {
  kUp,    // bytes go out and come in
  kLost,  // the line went away; the link tries to get it back
  kDead,  // it never worked (the device could not be opened) and never will
};

// What stands behind one UART: the wire, as a pipe of bytes. The UART's
// registers (divisor latch, THR/RBR, LSR, MSR) are the UART's own; a link
// only carries bytes and tells how the line is.
class SerialLink {
 public:
  virtual ~SerialLink() = default;

  virtual void Configure(const LineSettings& settings) = 0;
  virtual void SetModemLines(bool dtr, bool rts) = 0;

  // One byte onto the line. A link may hold bytes sent back to back and put
  // them down together at the next WaitFor. Dropped while the line is lost.
  virtual void Send(uint8_t byte) = 0;
  // True while the link holds as many bytes as it will take.
  virtual bool SendBacklogged() const = 0;

  // Copies what has come in already into `into`, without blocking; the
  // number of bytes.
  virtual size_t Receive(std::span<uint8_t> into) = 0;
  // Throws away everything received so far.
  virtual void DiscardReceived() = 0;

  // What to wait on for a byte to come in and/or for room to send. Bytes
  // held back are sent first.
  virtual LinkWait WaitFor(bool receive, bool transmit) = 0;
  // The wait ended with `ready` (WaitFd flags) on the descriptor asked for.
  virtual void WaitEnded(uint8_t ready) = 0;

  // How the line is now; a lost line is tried again when its time has come.
  virtual LinkState State() = 0;
  // Counts the line's changes (lost, back): the UART shows each one in its
  // modem status register.
  virtual uint32_t LineChanges() const = 0;
};

// What the user is told about the serial ports, apart from their registers:
// which device stands behind a port, and why it cannot be opened.
class PortDescriptions {
 public:
  virtual ~PortDescriptions() = default;
  // One French line naming the device and the reason; empty when it works.
  virtual std::string OpenProblem(uint16_t base) = 0;
  // The device behind the port as the user knows it: its path, or a French
  // name such as "le pH-mètre simulé"; empty when there is nothing
  // to tell.
  virtual std::string DeviceName(uint16_t base) = 0;
};

}  // namespace vrz
