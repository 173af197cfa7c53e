// What someone watching a simulated LED panel sees: each LED's colour and every picture that
// the panel showed since they last looked. The machine's waits take no time, so an operator in
// a test counts flashes from the pictures rather than by watching them go by.
#pragma once

#include <string>
#include <vector>

namespace host {

/// Which of a panel's LEDs are lit, in the panel's order.
using LedPicture = std::vector<bool>;

/// What someone watching a panel saw between two looks.
struct LedPanelSighting {
    /// Each LED's colour, in the panel's order.
    std::vector<std::string> colours;
    /// The picture at the last look, then each that followed it; the panel shows the last now.
    std::vector<LedPicture> pictures;
};

class LedRecord {
public:
    /// Each LED's colour, and the picture shown at first.
    LedRecord(std::vector<std::string> colours, LedPicture shown);

    /// A picture equal to the one shown now adds nothing: nobody sees a change.
    void Show(LedPicture picture);
    /// The next look starts from the picture shown now.
    LedPanelSighting Look();

private:
    std::vector<std::string> mColours;
    std::vector<LedPicture> mPictures;  // never empty: the first is the one at the last look
};

}  // namespace host
