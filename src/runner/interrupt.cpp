#include "interrupt.h"

#include <signal.h>
#include <unistd.h>

#include "exit_status.h"

namespace {

void Interrupted(int) {
    // Only calls that are safe in a signal handler.
    constexpr char kMessage[] = "quenlar: interrupted\n";
    const ssize_t ignored = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    (void)ignored;
    _exit(exit_status::kInterrupted);
}

}  // namespace

void ExitOnInterrupt() {
    struct sigaction action {};
    action.sa_handler = Interrupted;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}
