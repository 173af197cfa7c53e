// What the memory component's tests share: SMBIOS memory tables, a machine and a working directory.
#include "memory/support/memory_machine.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace memory_test {
namespace {

// The offsets passed to Set count from the structure's start, header included, while the builder
// is handed only the bytes after these four.
constexpr std::size_t kHeaderSize = 4;
// Structure lengths: an SMBIOS 2.7 array and device, a 2.1 device, a mapped address range.
constexpr std::size_t kArrayLength = 0x17, kDeviceLength = 0x28, kOldDeviceLength = 0x15, kMappedLength = 0x13;
constexpr uint8_t kDimmFormFactor = 0x09;
constexpr uint16_t kSizeExtended = 0x7FFF;

// The bytes after a structure's header, set at offsets from the structure's start.
class Formatted {
public:
    // The body starts as zeros, so a field that is not set reads as 0.
    explicit Formatted(std::size_t structureLength) : mBytes(structureLength - kHeaderSize) {}
    // Writes the value low byte first, as SMBIOS stores it: Set(0x04, 0x1000, 2) puts 00 at index
    // 0 and 10 at index 1. An offset past the structure's length makes at() throw.
    Formatted& Set(std::size_t offset, uint64_t value, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i)
            mBytes.at(offset - kHeaderSize + i) = static_cast<uint8_t>(value >> (8 * i));
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return mBytes; }

private:
    std::vector<uint8_t> mBytes;
};

}  // namespace

MemoryTables& MemoryTables::Array(uint16_t handle, uint8_t use) {
    // In the maximum capacity field at 0x07, 0x80000000 refers the reader to the extended capacity
    // field, which stays zero here.
    mBuilder.Add(16, handle, Formatted(kArrayLength).Set(0x05, use, 1).Set(0x07, 0x80000000, 4).Bytes());
    return *this;
}

uint16_t MemoryTables::Device(const Dimm& dimm) {
    const uint16_t handle = mNextDevice++;
    // An empty locator is string number 0, which the structure's strings do not hold.
    std::vector<std::string> strings;
    // SMBIOS numbers a structure's strings from 1, so the size after the push is the new string's
    // number. With both texts given, locator is 1 and bank is 2; with an empty locator, bank
    // becomes 1.
    const auto stringNumber = [&](const std::string& text) {
        if (!text.empty()) strings.push_back(text);
        return text.empty() ? 0 : strings.size();
    };
    const auto locator = stringNumber(dimm.locator), bank = stringNumber(dimm.bank);
    Formatted device(dimm.withSpeed ? kDeviceLength : kOldDeviceLength);
    device.Set(0x04, dimm.array, 2)
        .Set(0x08, dimm.totalWidth, 2)
        .Set(0x0A, dimm.dataWidth, 2)
        .Set(0x0C, dimm.extendedSize ? kSizeExtended : dimm.size, 2)
        .Set(0x0E, kDimmFormFactor, 1)
        .Set(0x10, locator, 1)
        .Set(0x11, bank, 1)
        .Set(0x12, dimm.type, 1);
    // The old structure ends at 0x15, so setting either field there would throw. A case that gives
    // extendedSize therefore needs withSpeed, or the 0x7FFF size word has no extended size to
    // point to.
    if (dimm.withSpeed) device.Set(0x15, dimm.speed, 2).Set(0x1C, dimm.extendedSize.value_or(0), 4);
    mBuilder.Add(17, handle, device.Bytes(), strings);
    return handle;
}

MemoryTables& MemoryTables::Mapping(uint32_t startKilobytes, uint32_t endKilobytes, uint16_t device) {
    mBuilder.Add(
        20, mNextOther++,
        Formatted(kMappedLength).Set(0x04, startKilobytes, 4).Set(0x08, endKilobytes, 4).Set(0x0C, device, 2).Bytes());
    return *this;
}

MemoryTables& MemoryTables::SpdLocation(uint16_t device, const std::vector<std::vector<uint8_t>>& locations) {
    // The device handle follows two zero bytes, low byte first: 0x1100 becomes 00 00 00 11, then
    // the locations in order.
    std::vector<uint8_t> bytes = {0, 0, static_cast<uint8_t>(device), static_cast<uint8_t>(device >> 8)};
    for (const std::vector<uint8_t>& location : locations) bytes.insert(bytes.end(), location.begin(), location.end());
    mBuilder.Add(227, mNextOther++, bytes);
    return *this;
}

std::string MemoryTables::Xml() const {
    return host::DecodeSmbios(mBuilder.Build(), host::SmbiosDecodeOptions{.oemStructures = true});
}

bool MemoryMachine::ReadResMemRecord(ResMemRecord kind, int card, int dimm, std::vector<uint8_t>& out) {
    if (kind != ResMemRecord::dimmConfig) return false;
    // Noted before the answer is decided, so a refused read of this kind counts too.
    dimmConfigReads.emplace_back(card, dimm);
    if (!dimmConfig) return false;
    out = *dimmConfig;
    return true;
}

std::optional<uint8_t> MemoryMachine::ReadSpdByte(int board, int dimm, int offset) {
    spdReads.emplace_back(board, dimm, offset);
    const auto found = spd.find({board, dimm, offset});
    if (found == spd.end()) return std::nullopt;
    return found->second;
}

InstalledMachine::InstalledMachine(std::unique_ptr<host::Machine> machine)
    : mPrevious(host::InstallMachine(std::move(machine))) {}

InstalledMachine::~InstalledMachine() {
    // Puts back what the constructor replaced, so nested instances must end in reverse order.
    host::InstallMachine(std::move(mPrevious));
}

WorkingDirectory::WorkingDirectory()
    : mPrevious(std::filesystem::current_path()),
      mPath(std::filesystem::temp_directory_path() / ("quenlar-memory-" + std::to_string(getpid()) + "-" +
                                                      testing::UnitTest::GetInstance()->current_test_info()->name())) {
    // Clears what an earlier run with the same process id and test name may have left. The name
    // comes from the running test, so an instance can only be made while one runs.
    std::filesystem::remove_all(mPath);
    std::filesystem::create_directories(mPath);
    std::filesystem::current_path(mPath);
}

WorkingDirectory::~WorkingDirectory() {
    std::filesystem::current_path(mPrevious);
    std::error_code ignored;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(mPath, ignored);
}

}  // namespace memory_test
