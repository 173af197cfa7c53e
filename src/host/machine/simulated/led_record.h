// What someone watching a simulated LED panel sees: each LED's colour and every picture that
// the panel showed since they last looked. The machine's waits take no time, so an operator in
// a test counts flashes from the pictures rather than by watching them go by, and a person reads
// them from the debug output, where each picture that stays long enough to be seen is told.
#pragma once

#include <cstddef>
#include <optional>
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
    /// The panel's name in the debug output, each LED's colour, the picture shown at first,
    /// and how many LEDs the debug output shows between two blanks (0: no blanks).
    LedRecord(std::string name, std::vector<std::string> colours, LedPicture shown, std::size_t group = 0);

    /// A picture equal to the one shown now adds nothing: nobody sees a change.
    void Show(LedPicture picture);
    /// Time passes on the machine's clock. Once the picture shown now has stood long enough to
    /// be seen, the debug output tells it, unless it told that picture last:
    ///     LED panel at ports 0xC00-0xC03 shows AAAAAAAA ........ ........ ........
    /// an LED by its colour's initial while lit, by a dot while dark.
    void Pass(unsigned int milliseconds);
    /// The next look starts from the picture shown now.
    LedPanelSighting Look();

private:
    std::string Text(const LedPicture& picture) const;

    std::string mName;
    std::vector<std::string> mColours;
    std::size_t mGroup;
    std::vector<LedPicture> mPictures;  // never empty: the first is the one at the last look
    unsigned int mStoodMs = 0;          // how long the picture shown now has stood, up to seen
    std::optional<LedPicture> mTold;    // the picture that the debug output told last
};

}  // namespace host
