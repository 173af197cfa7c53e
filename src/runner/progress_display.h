// The running test's progress on standard error: on a terminal one line redrawn in place, with
// the test's caption, a bar, the percent and the time it has run; elsewhere, as a log would
// have it, a line at each tenth. Its calls may come from any thread.
#pragma once

#include <chrono>
#include <mutex>
#include <string>

class ProgressDisplay {
public:
    explicit ProgressDisplay(bool terminal);

    void Begin(const std::string& caption);
    void Update(unsigned int percent);
    /// Redraws the time, which runs on while the percent stands still.
    void Tick();
    /// Takes the line away until Show, for lines of the runner's own.
    void Hide();
    void Show();
    /// A line of the runner's own, with the progress line after it.
    void Say(const std::string& line);
    /// Takes the line away for good, before the result is printed.
    void End();

private:
    std::string Line() const;
    void Draw();
    void Erase();

    const bool mTerminal;
    std::mutex mMutex;
    bool mActive = false;
    bool mHidden = false;
    std::string mCaption;
    unsigned int mPercent = 0;
    std::chrono::steady_clock::time_point mStart;
    /// Plain output: the last tenth that has its line.
    int mTenthShown = -1;
    /// Terminal: the columns that the line on the screen takes.
    size_t mDrawn = 0;
};
