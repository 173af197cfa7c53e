// Standard input, a line at a time, for the commands that send reads and the answers that the
// prompts take. A wait for input gives up when the runner is interrupted, and no line costs more
// memory than its bound, whatever the input is: a device that never ends a line included.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

class InputLines {
public:
    /// The longest line that is read whole; a longer one is kept no further.
    static constexpr size_t kMaxLineBytes = 4 << 20;

    /// `interrupted` tells, while input is awaited, that the operator has given up on it.
    explicit InputLines(std::function<bool()> interrupted);

    enum class Read {
        line,
        /// A line longer than kMaxLineBytes, told as soon as it is known; the rest of it is
        /// passed over.
        tooLong,
        end,
        interrupted,
        /// Standard input could not be read; Failure says why.
        failed,
    };
    /// The next line, without its line feed, in `line`. The last line may lack its line feed.
    Read Next(std::string& line);

    /// The system's reason, once a read has failed.
    const std::string& Failure() const { return mFailure; }

private:
    /// Reads what standard input has, or waits up to `waitMs` for it; notes its end and its
    /// failure. False where nothing came.
    bool Fill(int waitMs);

    std::function<bool()> mInterrupted;
    /// What was read past the last line: one read may bring several.
    std::string mPending;
    /// The part of mPending known to hold no line feed.
    size_t mSearched = 0;
    /// The line under way is too long, and what remains of it is dropped.
    bool mPassingOver = false;
    bool mEnded = false;
    std::string mFailure;
};
