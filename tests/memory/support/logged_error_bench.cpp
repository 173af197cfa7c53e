/*
 * Plays a machine with memory errors recorded in several places: host bridge registers, SPD bytes,
 * the driver's module records and a management controller's event log. The setters fill in-memory
 * state, and the overridden reads look it up at each call, so a case describes its errors before
 * Bench::Run starts a test of the device. Some reads also depend on flags: health opens the
 * driver's records, and ipmi the controller.
 */
#include "memory/support/logged_error_bench.h"

#include <cstring>
#include <stdexcept>

#include "host/machine/event_log.h"

namespace logged_error_bench {

namespace {

// The 82875 host bridge at 0:0.0: its id, and the error registers that its decoder reads.
constexpr uint32_t kIntel82875 = 0x25788086;
constexpr int kIdRegister = 0x00, kErrorStatus = 0xC8, kErrorAddress = 0x58;
constexpr uint16_t kSingleBitError = 0x0001;

// The management controller's storage commands that read the event log.
constexpr uint8_t kStorageNetFn = 0x0A, kGetSelInfo = 0x40, kGetSelEntry = 0x43;
constexpr uint8_t kCompleted = 0x00, kInvalidCommand = 0xC1, kNotPresent = 0xCB;
constexpr uint16_t kLastRecord = 0xFFFF;
constexpr uint8_t kSystemEventRecord = 0x02, kSensorSpecific = 0x6F;

// Where the SPD keeps its error log in the DDR2 layout.
constexpr int kSignature = 142, kSingleBitStatus = 177, kMultiBitStatus = 178;
constexpr uint8_t kLogSignature[] = {'$', 0x0E, 0x11};

constexpr uint32_t kModulePresent = 1;

/// The system event record of the event, with ids counting from 1.
std::vector<uint8_t> EventRecord(uint16_t id, const Event& event) {
    // The record is 16 bytes long, with the id low byte first; only the id, the sensor type and
    // the offset differ between events.
    return {static_cast<uint8_t>(id),
            static_cast<uint8_t>(id >> 8),
            kSystemEventRecord,
            0,
            0,
            0,
            0,
            0x20,
            0,
            0x04,
            event.sensorType,
            0x53,
            kSensorSpecific,
            event.offset,
            0xFF,
            0xFF};
}

}  // namespace

std::array<uint8_t, 256> Machine::AbsentFunction() {
    std::array<uint8_t, 256> registers;
    registers.fill(0xFF);
    return registers;
}

// A byte that no case has set is unreadable rather than zero, so a module exists only at the
// offsets given for it.
std::optional<uint8_t> Machine::ReadSpdByte(int board, int dimm, int offset) {
    const auto found = spd.find({board, dimm, offset});
    if (found == spd.end()) return std::nullopt;
    return found->second;
}

// The record goes out as the raw bytes of the driver's structure, so its size and layout follow
// _RESMEM_DIMM_CONFIG. On failure, out is left as it was.
bool Machine::ReadResMemRecord(ResMemRecord kind, int board, int dimm, std::vector<uint8_t>& out) {
    if (!health || kind != ResMemRecord::dimmConfig) return false;
    const auto found = driverDimms.find({board, dimm});
    if (found == driverDimms.end()) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&found->second);
    out.assign(bytes, bytes + sizeof found->second);
    return true;
}

uint32_t Machine::ReadPciConfig(int bus, int device, int function, int offset, int width) {
    if (bus != 0 || device != 0 || function != 0)
        return host::Machine::ReadPciConfig(bus, device, function, offset, width);
    uint32_t value = 0;
    // Registers are little-endian, so the loop starts at the highest byte. With 86 80 78 25 stored
    // from offset 0, width 4 gives 0x25788086 and width 2 gives 0x8086.
    for (int byte = width - 1; byte >= 0; --byte) value = value << 8 | mHostBridge[offset + byte];
    return value;
}

// The error status clears the bits written to it, as the hardware's does; nothing else is written.
void Machine::WritePciConfig(int bus, int device, int function, int offset, int width, uint32_t value) {
    if (bus != 0 || device != 0 || function != 0 || offset != kErrorStatus) return;
    // Writing 0x0001 to a status of 0x0001 leaves 0, while writing 0x0002 leaves the logged error
    // in place.
    for (int byte = 0; byte < width; ++byte) mHostBridge[offset + byte] &= static_cast<uint8_t>(~(value >> 8 * byte));
}

void Machine::Set(int offset, int width, uint32_t value) {
    for (int byte = 0; byte < width; ++byte) mHostBridge[offset + byte] = static_cast<uint8_t>(value >> 8 * byte);
}

void Machine::InstallHostBridge() {
    mHostBridge.fill(0);
    Set(kIdRegister, 4, kIntel82875);
}

// Reinstalling the bridge zeroes its registers first, so a new error replaces an earlier one
// instead of adding to it.
void Machine::LogEccErrorAt(uint32_t address) {
    InstallHostBridge();
    Set(kErrorStatus, 2, kSingleBitError);
    Set(kErrorAddress, 4, address);
}

// Expects an installed bridge, because registers that read all ones have this bit set too.
bool Machine::EccErrorLogged() {
    return (ReadPciConfig(0, 0, 0, kErrorStatus, 2) & kSingleBitError) != 0;
}

void Machine::SetSpdErrorLog(int board, int dimm, uint8_t singleBit, uint8_t multiBit) {
    // The signature takes offsets 142 to 144. Bytes between it and the status bytes stay
    // unreadable unless the case sets them.
    for (int i = 0; i < 3; ++i) spd[{board, dimm, kSignature + i}] = kLogSignature[i];
    spd[{board, dimm, kSingleBitStatus}] = singleBit;
    spd[{board, dimm, kMultiBitStatus}] = multiBit;
}

void Machine::SetDriverDimm(int board, int dimm, const std::array<uint8_t, 256>& image, bool validSpd) {
    // Value initialization zeroes the fields not assigned below, so no stray bytes reach a reader
    // of the raw record.
    _RESMEM_DIMM_CONFIG record{};
    record.ulCartID = static_cast<uint32_t>(board);
    record.ulDimmId = static_cast<uint32_t>(dimm);
    record.ulPresent = kModulePresent;
    record.ulValidSPD = validSpd ? 1 : 0;
    std::memcpy(record.spd, image.data(), image.size());
    driverDimms[{board, dimm}] = record;
}

std::optional<host::IpmiReply> Machine::SendIpmi(uint8_t netFn, uint8_t command, const std::vector<uint8_t>& data) {
    if (!ipmi || controllerAnswersLeft == 0) return std::nullopt;
    // A positive count is used up by every request, even one rejected below: with 2, two requests
    // are answered and the third gets nothing. A negative count never runs out.
    if (controllerAnswersLeft > 0) --controllerAnswersLeft;
    if (netFn != kStorageNetFn) return host::IpmiReply{kInvalidCommand, {}};
    if (command == kGetSelInfo) {
        const auto count = static_cast<uint16_t>(events.size());
        return host::IpmiReply{kCompleted, {0x51, static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)}};
    }
    // The record id is read from bytes 2 and 3 of the request, so shorter data is refused before
    // they are touched.
    if (command != kGetSelEntry || data.size() < 4) return host::IpmiReply{kInvalidCommand, {}};
    // Record 0 is the first; the others are numbered from 1 in order.
    const uint16_t asked = static_cast<uint16_t>(data[2] | data[3] << 8);
    // Ids 0 and 1 both give index 0, and id 3 gives index 2. In an empty log even id 0 is answered
    // as not present.
    const std::size_t index = asked == 0 ? 0 : asked - 1u;
    if (index >= events.size()) return host::IpmiReply{kNotPresent, {}};
    // The next id is index + 2 because ids are one above the index. Of three events, the first
    // names 2 as its successor and the third names 0xFFFF, which ends the walk.
    const uint16_t next = index + 1 < events.size() ? static_cast<uint16_t>(index + 2) : kLastRecord;
    std::vector<uint8_t> reply = {static_cast<uint8_t>(next), static_cast<uint8_t>(next >> 8)};
    const std::vector<uint8_t> record = EventRecord(static_cast<uint16_t>(index + 1), events[index]);
    reply.insert(reply.end(), record.begin(), record.end());
    return host::IpmiReply{kCompleted, reply};
}

std::string Machine::SelXml() {
    return host::ReadEventLog(*this);
}

Bench::Bench() {
    memory_test::MakeCurrent(component);
}

// Runs before the members are destroyed, so the global pointer is cleared while component still
// exists.
Bench::~Bench() {
    pTestComponent = nullptr;
}

MemDevice& Bench::AddRecord(int board, int dimm, uint64_t startK, uint64_t endK) {
    MemDevice& record = memory_test::AppendRecord(component, startK, endK);
    record.bankNumber = board;
    record.moduleNumber = dimm;
    return record;
}

// The attributes go into the command's XML unchanged, so they must be well formed, such as
// name='value'.
Outcome Bench::Run(const std::string& test, const std::string& attributes) {
    XmlObject command("<runTest " + attributes + "/>");
    ::Test* found = device.FindTest(test);
    // A misspelled test name ends the case with a message instead of a null dereference.
    if (found == nullptr) throw std::logic_error("no test " + test);
    return Outcome(found->Run(command));
}

}  // namespace logged_error_bench
