#pragma once

#include <windows.h>

#include <span>

#include "pc/front_end.h"

namespace vrz {

// One wait of a Windows front end: the handles the program's descriptors
// stand for (see devices/windows/wait_handle.h), the front end's own `inputs` (the
// console's input, the break key's event), and when `messages` the thread's
// window messages. Blocks in the system until one of them is signalled or
// `timeoutMs` has passed (-1: no limit). Each descriptor whose handle is
// signalled gets as `ready` the events it asked for. Returns the number of
// ready descriptors; `inputReady` says whether the input or a message came.
int WaitOnHandles(std::span<WaitFd> fds, int timeoutMs, std::span<const HANDLE> inputs,
                  bool messages, bool& inputReady);

// Milliseconds on a steady clock, for the front ends' NowMs.
int64_t SteadyNowMs();

}  // namespace vrz
