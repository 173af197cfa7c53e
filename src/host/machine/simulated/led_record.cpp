#include "host/machine/simulated/led_record.h"

#include <utility>

namespace host {

LedRecord::LedRecord(std::vector<std::string> colours, LedPicture shown)
    : mColours(std::move(colours)), mPictures{std::move(shown)} {}

void LedRecord::Show(LedPicture picture) {
    if (picture != mPictures.back()) mPictures.push_back(std::move(picture));
}

LedPanelSighting LedRecord::Look() {
    LedPanelSighting sighting{mColours, {mPictures.back()}};
    std::swap(sighting.pictures, mPictures);
    return sighting;
}

}  // namespace host
