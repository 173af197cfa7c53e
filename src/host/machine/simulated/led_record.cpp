#include "host/machine/simulated/led_record.h"

#include <algorithm>
#include <utility>

#include "host/text.h"

namespace host {

namespace {

// The shortest time for which the LED test shows a picture, and about what an eye needs to take
// one in; what a panel shows on its way between two pictures lasts a few milliseconds.
constexpr unsigned int kSeenMs = 100;
constexpr char kDark = '.';

}  // namespace

LedRecord::LedRecord(std::string name, std::vector<std::string> colours, LedPicture shown, std::size_t group)
    : mName(std::move(name)), mColours(std::move(colours)), mGroup(group), mPictures{std::move(shown)} {}

void LedRecord::Show(LedPicture picture) {
    if (picture == mPictures.back()) return;
    mPictures.push_back(std::move(picture));
    mStoodMs = 0;
}

void LedRecord::Pass(unsigned int milliseconds) {
    mStoodMs = std::min(kSeenMs, mStoodMs + std::min(kSeenMs, milliseconds));
    if (mStoodMs < kSeenMs || mTold == mPictures.back()) return;
    mTold = mPictures.back();
    dbgprintf("%s shows %s\n", mName.c_str(), Text(*mTold).c_str());
}

std::string LedRecord::Text(const LedPicture& picture) const {
    std::string text;
    for (std::size_t led = 0; led < picture.size(); ++led) {
        if (mGroup != 0 && led != 0 && led % mGroup == 0) text += ' ';
        text += picture[led] && !mColours[led].empty() ? mColours[led].front() : kDark;
    }
    return text;
}

LedPanelSighting LedRecord::Look() {
    LedPanelSighting sighting{mColours, {mPictures.back()}};
    std::swap(sighting.pictures, mPictures);
    return sighting;
}

}  // namespace host
