#include "progress_display.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "host/text.h"
#include "host/timing.h"

namespace {

constexpr unsigned int kBarWidth = 20;
constexpr unsigned int kFull = 100;

void Write(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

bool ContinuesACharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// A line that reached the last column would wrap, and the carriage return would then redraw
// only its second row, leaving a copy of the first on the screen each time: the line keeps to
// one column less than the terminal has. Standard error is read anew for each line, since the
// window may be resized while a test runs.
std::string FittedToTheTerminal(const std::string& line) {
    winsize window{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &window) != 0 || window.ws_col == 0) return line;
    const size_t columns = window.ws_col - 1u;
    size_t used = 0;
    for (size_t at = 0; at < line.size(); ++at) {
        if (ContinuesACharacter(line[at])) continue;
        if (used == columns) return line.substr(0, at);
        ++used;
    }
    return line;
}

// The columns that the text takes: one for each character, however many bytes it has.
size_t Columns(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !ContinuesACharacter(c); }));
}

}  // namespace

ProgressDisplay::ProgressDisplay(bool terminal) : mTerminal(terminal) {}

void ProgressDisplay::Begin(const std::string& caption) {
    const std::lock_guard lock(mMutex);
    mActive = true;
    mHidden = false;
    mCaption = caption;
    mPercent = 0;
    mStart = std::chrono::steady_clock::now();
    mTenthShown = -1;
    Draw();
}

void ProgressDisplay::Update(unsigned int percent) {
    const std::lock_guard lock(mMutex);
    // A test may count past its end.
    mPercent = std::min(percent, kFull);
    Draw();
}

void ProgressDisplay::Tick() {
    const std::lock_guard lock(mMutex);
    if (mTerminal) Draw();
}

void ProgressDisplay::Hide() {
    const std::lock_guard lock(mMutex);
    Erase();
    mHidden = true;
}

void ProgressDisplay::Show() {
    const std::lock_guard lock(mMutex);
    mHidden = false;
    Draw();
}

void ProgressDisplay::Say(const std::string& line) {
    const std::lock_guard lock(mMutex);
    Erase();
    Write(line + "\n");
    Draw();
}

void ProgressDisplay::End() {
    const std::lock_guard lock(mMutex);
    Erase();
    mActive = false;
}

std::string ProgressDisplay::Line() const {
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - mStart);
    const std::string time = GetElapsedTimeString(static_cast<unsigned long>(elapsed.count()));
    if (!mTerminal) return strprintf("%s: %u%%, %s", mCaption.c_str(), mPercent, time.c_str());
    const unsigned int filled = mPercent * kBarWidth / kFull;
    std::string bar(kBarWidth, '.');
    bar.replace(0, filled, filled, '#');
    return strprintf("%s  [%s] %3u%%  %s", mCaption.c_str(), bar.c_str(), mPercent, time.c_str());
}

void ProgressDisplay::Draw() {
    if (!mActive || mHidden) return;
    if (!mTerminal) {
        const int tenth = static_cast<int>(mPercent / 10);
        if (tenth <= mTenthShown) return;
        mTenthShown = tenth;
        Write(Line() + "\n");
        return;
    }
    std::string text = "\r";
    const std::string line = FittedToTheTerminal(Line());
    const size_t columns = Columns(line);
    text += line;
    // Blanks over what is left of a longer line before, and back to the end of this one.
    if (mDrawn > columns) {
        text.append(mDrawn - columns, ' ');
        text.append(mDrawn - columns, '\b');
    }
    Write(text);
    mDrawn = columns;
}

void ProgressDisplay::Erase() {
    if (!mTerminal || mDrawn == 0) return;
    std::string text = "\r";
    text.append(mDrawn, ' ');
    text += '\r';
    Write(text);
    mDrawn = 0;
}
