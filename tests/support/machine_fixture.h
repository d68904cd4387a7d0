#pragma once
// The headless machine helpers (MakeHeadlessMachine, Headless) now live in
// headless_machine.h; this name stays for the tests that still include it.
#include "support/headless_machine.h"
