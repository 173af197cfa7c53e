#include "host/machine/simulated/simulated_smbios.h"

#include <sstream>

#include "host/errors.h"
#include "host/smbios/smbios.h"

namespace host {

namespace {

constexpr size_t kMaxFormattedBytes = 255 - 4;  // the length byte counts the four-byte header too
constexpr char kStringSeparator = '|';

// Structures listed by hand are ours, OEM types and all. A dump is some maker's real table, whose
// types 208 and 227 are that maker's own structures (one server's 208 would read as a dual-channel
// mode), so only the standard's types are read from it.
constexpr SmbiosDecodeOptions kListedByHand{.oemStructures = true};
constexpr SmbiosDecodeOptions kDumped{.oemStructures = false};

/// "PROC 1 DIMM 1|BANK 0": the strings in order, from string 1.
std::vector<std::string> Strings(const DescriptionElement& structure) {
    std::vector<std::string> strings;
    const std::string text = structure.Has("strings") ? structure.Text("strings") : "";
    if (text.empty()) return strings;
    std::istringstream pieces(text);
    std::string piece;
    while (std::getline(pieces, piece, kStringSeparator)) {
        // SMBIOS ends the string set at an empty string, so one cannot be stored.
        if (piece.empty()) structure.FailAttribute("strings", "an empty string cannot be stored");
        strings.push_back(piece);
    }
    if (text.back() == kStringSeparator) structure.FailAttribute("strings", "an empty string cannot be stored");
    return strings;
}

SmbiosTables BuildStructures(const DescriptionElement& smbios) {
    SmbiosBuilder builder;
    for (const DescriptionElement& structure : smbios.Children()) {
        if (structure.Tag() != "structure") structure.Fail("unknown element");
        structure.AllowAttributes({"type", "handle", "data", "strings"});
        structure.AllowNoChildren();
        builder.Add(static_cast<uint8_t>(structure.Number("type", 0xFF)),
                    static_cast<uint16_t>(structure.Number("handle", 0xFFFF)),
                    structure.HexBytes("data", kMaxFormattedBytes), Strings(structure));
    }
    return builder.Build();
}

}  // namespace

SimulatedSmbios::SimulatedSmbios() : mXml(DecodeSmbios(SmbiosBuilder().Build(), kListedByHand)) {}

void SimulatedSmbios::Load(const DescriptionElement& element) {
    if (mLoaded) element.Fail("a machine has one SMBIOS");
    element.AllowAttributes({"dump"});
    if (!element.Has("dump")) {
        mXml = DecodeSmbios(BuildStructures(element), kListedByHand);
    } else {
        element.AllowNoChildren();
        const std::string dump = element.Path("dump");
        try {
            mXml = DecodeSmbios(ReadSmbiosDump(dump), kDumped);
        } catch (const KelError& error) {
            element.FailAttribute("dump", error.GetDescription());
        }
    }
    mLoaded = true;
}

}  // namespace host
