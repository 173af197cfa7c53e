// The firmware of a machine for the memory protection tests, as a case sets it: the
// resilient-memory driver's records, the management event log, and what an error injection
// changes as time passes. It becomes the description of a simulated machine.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace memory_test {

/// A record of the driver: its kind, with the cartridge and DIMM of the kinds that have them.
struct RecordId {
    std::string kind;
    int cartridge = -1;  // -1: none
    int dimm = -1;
    auto operator<=>(const RecordId&) const = default;
};

inline RecordId ConfigurationRecord() {
    return {"config"};
}
inline RecordId StatusRecord() {
    return {"status"};
}
inline RecordId CartridgeRecord(int cartridge) {
    return {"cartridge", cartridge};
}
inline RecordId DimmRecord(int cartridge, int dimm) {
    return {"dimmStatus", cartridge, dimm};
}

/// Words by byte offset; none for a record that the driver does not answer.
using RecordWords = std::optional<std::map<size_t, uint32_t>>;
using Records = std::map<RecordId, RecordWords>;

/// Sets a word of the record, which the driver then answers.
void SetWord(Records& records, const RecordId& record, size_t offset, uint32_t value);

/// What an injection has changed once its milliseconds have passed.
struct FirmwareChange {
    uint64_t afterMS = 0;
    Records records;
    std::vector<uint16_t> events;  // codes of memory events
};

struct ResilientFirmware {
    bool health = true;
    Records records;
    std::vector<uint16_t> events;
    /// The injection's status; none when the firmware takes no injection.
    std::optional<int> injectionResult;
    std::vector<FirmwareChange> changes;

    /// The machine's description.
    std::string Description() const;
};

}  // namespace memory_test
