// The progress line on a terminal: redrawn in place, which it can be only while it fits on one
// row of the window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "system/runner_process.h"

namespace {

/// What the runner wrote to standard error, a terminal of that many columns, while it ran the
/// minimal component's test; its standard output goes nowhere.
std::string StandardErrorOnATerminal(unsigned short columns) {
    int terminal = -1;
    int side = -1;
    winsize window{};
    window.ws_row = 24;
    window.ws_col = columns;
    if (openpty(&terminal, &side, nullptr, nullptr, &window) != 0) throw std::runtime_error("no terminal");
    const pid_t child = fork();
    if (child == 0) {
        const int nowhere = open("/dev/null", O_RDWR);
        dup2(nowhere, STDIN_FILENO);
        dup2(nowhere, STDOUT_FILENO);
        dup2(side, STDERR_FILENO);
        close(terminal);
        setenv("QUENLAR_LIBRARY", QUENLAR_LIB_DIR "/libquenlar-minimal.so", 1);
        execl(runner_process::kRunner.c_str(), "quenlar", "run", "minimalTest", nullptr);
        _exit(127);
    }
    close(side);
    std::string written;
    char buffer[4096];
    // The terminal reads as ended (EIO) once the runner has closed its side.
    for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) written.append(buffer, got);
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << written;
    return written;
}

/// What the progress display wrote: the runner's own lines ("quenlar: not run as root: ...", for
/// an ordinary user) are whole lines of their own, and are not the display's to cut.
std::string ProgressOutput(const std::string& written) {
    std::string progress;
    for (size_t start = 0; start < written.size();) {
        const size_t end = std::min(written.find('\n', start), written.size() - 1) + 1;
        const std::string_view line(written.data() + start, end - start);
        if (!line.starts_with("quenlar: ")) progress += line;
        start = end;
    }
    return progress;
}

/// The rightmost column that the cursor reached, counting from 1.
size_t RightmostColumn(const std::string& written) {
    size_t column = 0;
    size_t rightmost = 0;
    for (const char c : written) {
        if (c == '\r' || c == '\n') {
            column = 0;
        } else if (c == '\b') {
            column = column > 0 ? column - 1 : 0;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            rightmost = std::max(rightmost, ++column);
        }
    }
    return rightmost;
}

TEST(ProgressLine, IsCutToOneColumnLessThanTheTerminalHas) {
    for (const unsigned short columns : {30, 12}) {
        SCOPED_TRACE(columns);
        const std::string written = ProgressOutput(StandardErrorOnATerminal(columns));
        EXPECT_NE(written.find("\rMinimal"), std::string::npos) << written;
        EXPECT_EQ(RightmostColumn(written), columns - 1u) << written;
    }
    // Where the whole line fits, it is drawn whole.
    const std::string wide = ProgressOutput(StandardErrorOnATerminal(200));
    EXPECT_NE(wide.find("100%  0:00:00"), std::string::npos) << wide;
    EXPECT_LT(RightmostColumn(wide), 199u) << wide;
}

}  // namespace
