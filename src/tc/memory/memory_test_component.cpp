// The memory component: its memory device records, their ownership and its stored form.
#include "memory/memory_test_component.h"

#include <memory>
#include <string>
#include <utility>

#include "host/text.h"

namespace {

using RecordTable = std::array<MemDevice*, MemoryTestComponent::kMaxMemDevices>;

// Copies of every record, each in its own slot; should one copy fail, none is kept.
RecordTable CopyRecords(const RecordTable& records) {
    std::array<std::unique_ptr<MemDevice>, MemoryTestComponent::kMaxMemDevices> copies;
    for (std::size_t slot = 0; slot < records.size(); ++slot)
        if (records[slot] != nullptr) copies[slot] = std::make_unique<MemDevice>(*records[slot]);
    RecordTable table{};
    for (std::size_t slot = 0; slot < table.size(); ++slot) table[slot] = copies[slot].release();
    return table;
}

// The whole table, null slots included, so that a file always holds 128 slots.
void WriteRecords(optstream& out, const RecordTable& records) {
    out.WriteCount(records.size());
    for (const MemDevice* record : records) out << static_cast<const Persistent*>(record);
}

// Each record belongs to its slot as soon as it is read, so that a damaged file frees it with
// the component.
void ReadRecords(iptstream& in, RecordTable& records, uint16_t count) {
    const std::size_t stored = in.ReadCount();
    if (stored > records.size())
        in.Damaged("a table of " + std::to_string(stored) + " memory devices, where " + std::to_string(records.size()) +
                   " is the most");
    for (std::size_t slot = 0; slot < stored; ++slot) in >> records[slot];
    if (count > stored)
        in.Damaged(std::to_string(count) + " memory devices counted in a table of " + std::to_string(stored));
    for (std::size_t slot = 0; slot < count; ++slot)
        if (records[slot] == nullptr)
            in.Damaged("no memory device in slot " + std::to_string(slot) + " of the " + std::to_string(count) +
                       " counted");
}

}  // namespace

MemoryTestComponent::MemoryTestComponent(const std::string&) : hostCreated(1) {}

MemoryTestComponent::MemoryTestComponent(const MemoryTestComponent& other)
    : Stored(other),
      eccMemory(other.eccMemory),
      TotalMemoryKbytes(other.TotalMemoryKbytes),
      TotalMemory(other.TotalMemory),
      hostCreated(other.hostCreated),
      paeEnabled(other.paeEnabled),
      MemDeviceCount(other.MemDeviceCount),
      pMemDevices(CopyRecords(other.pMemDevices)) {}

// The host's callback and a catalog in progress stay with this object: they belong to its place
// in the process, not to what it knows of the machine.
MemoryTestComponent& MemoryTestComponent::operator=(const MemoryTestComponent& other) {
    if (this == &other) return *this;
    MemoryTestComponent copy(other);  // whatever fails, fails before this object changes
    std::swap(mDevices, copy.mDevices);
    SetComponentName(other.GetComponentName());
    eccMemory = other.eccMemory;
    TotalMemoryKbytes = other.TotalMemoryKbytes;
    TotalMemory = other.TotalMemory;
    hostCreated = other.hostCreated;
    paeEnabled = other.paeEnabled;
    MemDeviceCount = other.MemDeviceCount;
    std::swap(pMemDevices, copy.pMemDevices);
    return *this;  // the copy takes the old devices and records with it
}

MemoryTestComponent::~MemoryTestComponent() {
    DeleteMemDevices();
}

void MemoryTestComponent::DeleteMemDevices() {
    for (MemDevice*& record : pMemDevices) delete std::exchange(record, nullptr);
}

void MemoryTestComponent::ReadAndWrite(ptstream& stream, direction dir, unsigned int) {
    TestComponent::ReadAndWrite(stream, dir, 0);
    Transfer(stream, dir, eccMemory, TotalMemoryKbytes, TotalMemory, hostCreated, paeEnabled, MemDeviceCount);
    if (dir != load) {
        WriteRecords(static_cast<optstream&>(stream), pMemDevices);
    } else {
        DeleteMemDevices();
        ReadRecords(static_cast<iptstream&>(stream), pMemDevices, MemDeviceCount);
    }
}

void MemoryTestComponent::Initialize() {
    TranslatorAddCatalog("sdl");
    TranslatorAddCatalog("quenlar");
}

TestComponent* CreateTestComponent(const std::string& text) {
    return new MemoryTestComponent(text);
}

MemoryTestComponent* GetMemoryTestComponent() {
    return dynamic_cast<MemoryTestComponent*>(pTestComponent);
}

// Registered as the library loads: the records, then the component that holds them.
ClassRegistrar<MemDevice> MemDeviceClassRegistrar;
ClassRegistrar<MemoryTestComponent> MemoryTestComponentClassRegistrar;
