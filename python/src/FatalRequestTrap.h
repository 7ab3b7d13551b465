// Turns the library's process-ending assertion into a return, for one call on this thread.
//
// The library ends the process through __android_log_assert, which formats the message, writes it
// and calls liblog's aborter. The module installs its own aborter once: while this thread runs a
// body through runTrapped, the aborter copies the message and jumps back into runTrapped with
// siglongjmp; on any other thread, or outside runTrapped, it ends the process as liblog's default
// aborter does.
//
// What the jump leaves behind, and why it is safe to repeat:
//   - liblog calls the aborter while holding its aborter lock for reading and releases it only when
//     the aborter returns, so each jump leaves one more read hold. Readers never wait for readers,
//     so logging and further assertions, on any thread, go on working; only a later
//     __android_log_set_aborter would wait forever. The module therefore installs its aborter
//     once, at import, and never replaces or restores it.
//   - liblog formats the message on the stack: nothing of liblog's is left allocated.
//   - The frames jumped over are the library's and liblog's. The body must not own anything with a
//     destructor (it is skipped); the library's own fatal path must hold no heap memory at the
//     assertion for the jump to leak nothing.
//   - The aborter is not a signal handler, so the signal mask is not saved or restored.
#ifndef ZYRCAM_PYTHON_FATAL_REQUEST_TRAP_H
#define ZYRCAM_PYTHON_FATAL_REQUEST_TRAP_H

#include <setjmp.h>

#include <cstddef>
#include <string>

namespace zyrcam::python {

struct FatalTrap {
    // liblog cuts the assertion text to its 1024-byte log buffer.
    static constexpr std::size_t kMessageBytes = 1024;

    sigjmp_buf jump;
    char message[kMessageBytes];
    FatalTrap* previous;
};

// Installs the trapping aborter (once per process; later calls do nothing).
void installTrappingAborter();

// Makes `trap` this thread's target of the aborter, or, with null, restores `previous`.
void activateTrap(FatalTrap* trap);
FatalTrap* activeTrap();

// Runs `body()`; returns true when it returned, false when the library's assertion fired inside it,
// with the assertion message in `message`. `body` must not own objects with destructors.
template <typename Body>
bool runTrapped(Body&& body, std::string& message) {
    FatalTrap trap;
    trap.previous = activeTrap();
    if (sigsetjmp(trap.jump, 0) != 0) {
        activateTrap(trap.previous);
        message.assign(trap.message);
        return false;
    }
    activateTrap(&trap);
    body();
    activateTrap(trap.previous);
    return true;
}

}  // namespace zyrcam::python

#endif  // ZYRCAM_PYTHON_FATAL_REQUEST_TRAP_H
