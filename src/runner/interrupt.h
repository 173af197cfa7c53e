// Ctrl-C and termination end the runner at once with status 130.
#pragma once

void ExitOnInterrupt();
