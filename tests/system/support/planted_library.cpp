// A library that someone else has left in a folder under the name of one that the host library
// needs. Loaded, it leaves a file named "planted-library-ran" in the working directory before
// anything of the program runs.
#include <fcntl.h>
#include <unistd.h>

namespace {

__attribute__((constructor)) void LeaveAMark() {
    const int mark = open("planted-library-ran", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (mark >= 0) close(mark);
}

}  // namespace
