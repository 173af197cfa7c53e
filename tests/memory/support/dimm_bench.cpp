/*
 * Builds the surroundings for tests that run a memory component against a simulated machine. A
 * machine description is written to a file or given as one, loaded and installed as the current
 * machine; the component then finds its devices through Identify or gets records from AddRecord,
 * and Run turns a test's result into an Outcome.
 */
#include "memory/support/dimm_bench.h"

#include <fstream>
#include <iterator>

#include "framework/test_component.h"
#include "host/text.h"
#include "host/xml.h"

namespace dimm_bench {

namespace {

constexpr int kMemoryTypeByte = 2;
constexpr uint64_t kFourGiB = 4194304;  // in kilobytes

}  // namespace

std::string SpdData(uint8_t memoryType, std::initializer_list<std::pair<int, uint8_t>> bytes) {
    uint8_t image[256] = {};
    image[kMemoryTypeByte] = memoryType;
    // Applied after the memory type, so a pair for offset 2 replaces it. Offsets must lie within 0
    // to 255.
    for (const auto& [offset, value] : bytes) image[offset] = value;
    std::string text;
    for (const uint8_t byte : image) text += strprintf("%02X ", static_cast<unsigned int>(byte));
    return text;
}

std::string ServerDescription() {
    const std::string machines = QUENLAR_MACHINES_DIR;
    std::ifstream file(machines + "/server.xml");
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Makes the image paths start at the machines directory, since the description may be loaded
    // from a file elsewhere.
    return Replaced(text, "image=\"spd/", "image=\"" + machines + "/spd/");
}

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
    // Fails the test when there is nothing to replace, which would otherwise leave the text
    // silently unchanged.
    EXPECT_NE(text.find(what), std::string::npos) << what;
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text cannot loop forever.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

Bench::Bench() {
    memory_test::MakeCurrent(component);
}

Bench::~Bench() {
    component.PurgeDevices();
    // The global must not point to the component once the bench is gone.
    pTestComponent = nullptr;
}

host::SimulatedMachine& Bench::Describe(const std::string& attributes, const std::string& elements) {
    return DescribeWhole("<machine " + attributes + ">" + elements + "</machine>");
}

host::SimulatedMachine& Bench::DescribeWhole(const std::string& description) {
    return Load(WriteDescription(description));
}

std::string Bench::WriteDescription(const std::string& description) const {
    std::string file = directory / "machine.xml";
    std::ofstream(file) << description;
    return file;
}

host::SimulatedMachine& Bench::Load(const std::string& file) {
    return Play(std::make_unique<host::SimulatedMachine>(file));
}

host::SimulatedMachine& Bench::Play(std::unique_ptr<host::SimulatedMachine> played) {
    // Taken before the move below, which leaves played empty.
    machine = played.get();
    // Removes the previous machine before the next one is installed.
    mInstalled.reset();
    mInstalled.emplace(std::move(played));
    return *machine;
}

TotalMemoryDevice& Bench::Identify() {
    component.ID();
    for (auto each = component.BeginDevices(); each != component.EndDevices(); ++each) {
        if (auto* memory = dynamic_cast<TotalMemoryDevice*>(*each)) return *memory;
    }
    ADD_FAILURE() << "the id command built no total memory device";
    // A reference has to be returned even after the failure, so the bench's own device stands in.
    return device;
}

MemDevice& Bench::AddRecord(int board, int dimm, const std::string& locator, uint8_t i2cChannel, uint8_t i2cAddress) {
    MemDevice& record = memory_test::AppendRecord(component);
    record.bankNumber = board;
    record.moduleNumber = dimm;
    record.deviceLocator = locator;
    record.dimmName = locator;
    record.sizeK = kFourGiB;
    record.i2cChannel = i2cChannel;
    record.i2cAddress = i2cAddress;
    return record;
}

void Bench::ClearRecords() {
    memory_test::ClearRecords(component);
}

Outcome Bench::Run(::Test& test, const std::string& attributes) {
    XmlObject command("<runTest retries='0' " + attributes + "/>");
    return Outcome(test.Run(command));
}

}  // namespace dimm_bench
