// A name that another process keeps turning, as fast as it can, from a link to a regular file into
// a link to a FIFO and back, with a count of the opens that reach the FIFO: each one lets a writer
// waiting at the FIFO's other end go on. What is no regular file is never to be opened, whatever
// the name was when it was looked at.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace swapped_link {

class SwappedLink {
public:
    /// Makes the FIFO beside the name, the name a link to the file, and starts swapping it.
    SwappedLink(const std::filesystem::path& name, const std::filesystem::path& file) {
        const std::filesystem::path fifo = name.parent_path() / "swapped-fifo";
        if (mkfifo(fifo.c_str(), 0600) != 0 || symlink(file.c_str(), name.c_str()) != 0 || pipe(mCounted) != 0)
            throw std::runtime_error("cannot set the swap up");
        mCounter = fork();
        if (mCounter == 0) {
            for (;;) {
                const int writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
                if (writer >= 0) close(writer);
                if (write(mCounted[1], "o", 1) != 1) _exit(1);
            }
        }
        mSwapper = fork();
        if (mSwapper == 0) {
            const std::filesystem::path turn = name.parent_path() / "swapped-turn";
            for (bool toFifo = true;; toFifo = !toFifo) {
                if (symlink((toFifo ? fifo : file).c_str(), turn.c_str()) != 0 ||
                    rename(turn.c_str(), name.c_str()) != 0)
                    _exit(1);
            }
        }
    }
    SwappedLink(const SwappedLink&) = delete;
    SwappedLink& operator=(const SwappedLink&) = delete;
    ~SwappedLink() {
        Stop();
        close(mCounted[0]);
    }

    /// Stops the swap, and gives how many opens reached the FIFO.
    size_t FifoOpens() {
        Stop();
        size_t reached = 0;
        char bytes[4096];
        for (ssize_t length; (length = read(mCounted[0], bytes, sizeof bytes)) > 0;)
            reached += static_cast<size_t>(length);
        return reached;
    }

private:
    static void End(pid_t& child) {
        if (child <= 0) return;
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        child = 0;
    }

    void Stop() {
        End(mSwapper);
        End(mCounter);
        // What the counter wrote can then be read to its end.
        if (mCounted[1] >= 0) close(std::exchange(mCounted[1], -1));
    }

    int mCounted[2] = {-1, -1};
    pid_t mCounter = 0;
    pid_t mSwapper = 0;
};

}  // namespace swapped_link
