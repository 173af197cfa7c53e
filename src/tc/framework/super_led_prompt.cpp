// The device-picture table of the LED prompts.

#include "framework/prompt.h"
#include "host/text.h"

namespace {

// Holds the fixed device rows and copies them into a prompt table's three parallel lists when the
// table is constructed. Row order matters, since options are paired with rows by position.
struct PictureRow {
    const char* caption;
    const char* bitmap;
    const char* hotkey;
};

constexpr PictureRow kDevicePictures[] = {
    {"Keyboard", "kbDevice.BMP", "k"},      {"Hard Drive", "HDSCSI.BMP", "h"},
    {"CDROM Drive", "cdrom.BMP", "c"},      {"Floppy Drive", "diskette.BMP", "f"},
    {"Tape Drive", "TAPE.BMP", "t"},        {"Zip Drive", "zipDrive.BMP", "z"},
    {"DVD Drive", "DVD.BMP", "v"},          {"Green Power LED", "PowerLed.BMP", "p"},
    {"Red Power LED", "PowerLed.BMP", "l"}, {"CDRW Drive", "CDRWM.BMP", "r"},
    {"DVDRW Drive", "DVD.BMP", "w"},        {"Combo Drive", "cdrom.BMP", "m"},
};

}  // namespace

SuperLEDPrompt::SuperLEDPrompt() {
    getItems();
}

// Each row adds one element to every list, so index 3 is the floppy drive in all three. Nothing is
// cleared first: another call appends the rows again.
void SuperLEDPrompt::getItems() {
    for (const PictureRow& row : kDevicePictures) {
        captions.push_back(Translate(row.caption));
        bitmaps.emplace_back(row.bitmap);
        hotkeys.emplace_back(row.hotkey);
    }
}
