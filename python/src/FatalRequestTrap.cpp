/*
 * Builds a route holding the trap's address, so the trap must outlive it; when taken, it stores at
 * most 1023 message bytes and jumps.
 */
#include "FatalRequestTrap.h"

#include <cstring>

namespace zyrcam::python {

namespace {

[[noreturn]] void jumpToTrap(const char* message, void* context) {
    FatalTrap& trap = *static_cast<FatalTrap*>(context);
    std::strncpy(trap.message, message, FatalTrap::kMessageBytes - 1);
    trap.message[FatalTrap::kMessageBytes - 1] = '\0';
    siglongjmp(trap.jump, 1);
}

}  // namespace

logstate::AssertionRoute routeTo(FatalTrap& trap) { return {jumpToTrap, &trap}; }

}  // namespace zyrcam::python
