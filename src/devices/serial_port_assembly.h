#pragma once

#include <functional>
#include <memory>
#include <string>

#include "devices/reconnecting_device.h"
#include "pc/machine.h"

namespace vrz {

class LinkNotice;

// The device behind port `number` (1 or 2) for its setting, showing its
// line's losses in `notice`.
using SerialDeviceMaker = std::function<std::unique_ptr<ReconnectingDevice>(
    int number, const std::string& setting, LinkNotice& notice)>;

// Gives the machine its two serial ports, whatever system stands behind
// them: a setting "sim" is the simulated meter, any other the device
// `makeDevice` makes. Sets machine.uart, its devices telling a lost line in
// machine.linkNotice, and machine.portDescriptions, asked of the devices.
void AttachPorts(Machine& machine, const std::string& com1, const std::string& com2,
                 const SerialDeviceMaker& makeDevice);

}  // namespace vrz
