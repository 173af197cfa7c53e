#include "input_lines.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// How often a wait for input looks whether the operator has interrupted.
constexpr int kInterruptCheckMs = 200;
constexpr size_t kReadBytes = 64 << 10;

}  // namespace

InputLines::InputLines(std::function<bool()> interrupted) : mInterrupted(std::move(interrupted)) {}

InputLines::Read InputLines::Next(std::string& line) {
    for (;;) {
        const size_t end = mPending.find('\n', mSearched);
        if (end != std::string::npos) {
            const bool passedOver = std::exchange(mPassingOver, false);
            // One read may bring the bound and the line's end at once.
            const bool tooLong = !passedOver && end > kMaxLineBytes;
            if (!passedOver && !tooLong) line = mPending.substr(0, end);
            mPending.erase(0, end + 1);
            mSearched = 0;
            // The end of a line too long, which has had its answer.
            if (passedOver) continue;
            return tooLong ? Read::tooLong : Read::line;
        }
        mSearched = mPending.size();
        if (mPassingOver || mPending.size() > kMaxLineBytes) {
            mPending.clear();
            mSearched = 0;
            // Said once, as soon as it is known, for input that may never end the line.
            if (!std::exchange(mPassingOver, true)) return Read::tooLong;
        }
        if (mEnded) {
            if (!mPending.empty()) {
                line = std::exchange(mPending, "");
                mSearched = 0;
                return Read::line;
            }
            return mFailure.empty() ? Read::end : Read::failed;
        }
        // What has come already is taken before the wait is given up on, and before the reader
        // of the replies is looked for: input that has ended ends as ever, and a reader that
        // leaves once it has the last reply has lost nothing.
        const bool came = Fill(0);
        if (mEnded) continue;
        if (mInterrupted()) return Read::interrupted;
        if (!came) Fill(kInterruptCheckMs);
    }
}

bool InputLines::Fill(int waitMs) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&input, 1, waitMs);
    if (ready == 0 || (ready < 0 && errno == EINTR)) return false;
    // Read straight onto the end of what is pending.
    const size_t held = mPending.size();
    mPending.resize(held + kReadBytes);
    const ssize_t count = ready < 0 ? -1 : read(STDIN_FILENO, mPending.data() + held, kReadBytes);
    const int error = errno;
    mPending.resize(held + static_cast<size_t>(std::max<ssize_t>(count, 0)));
    if (count < 0 && error == EINTR) return false;
    if (count < 0) mFailure = std::strerror(error);
    if (count <= 0) mEnded = true;
    return true;
}
