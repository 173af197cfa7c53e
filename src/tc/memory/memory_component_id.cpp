// The memory component's catalog and identification: the total memory device, described or
// rebuilt from the SMBIOS memory inventory.
#include <cinttypes>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "framework/device.h"
#include "host/hardware.h"
#include "host/text.h"
#include "memory/memory_test_component.h"
#include "memory/memory_utilities.h"
#include "memory/total_memory_device.h"

namespace {

// Testing starts at the bottom of memory; the catalog offers the tests over the largest range
// that they accept.
constexpr char kStartAddress[] = "0";
constexpr char kCatalogEndAddress[] = "64G";

// The host's memory query: a request code at byte 0 and the range asked about at bytes 48
// (start) and 56 (length); the answer's PAE status is the word at byte 34.
constexpr std::size_t kRequestAt = 0, kPaeStatusAt = 34, kRangeStartAt = 48, kRangeLengthAt = 56;
constexpr uint16_t kPaeRequest = 91;
constexpr uint64_t kRangeStart = 0, kRangeLength = 0x4000000;

template <class T>
void Put(dvmMemData& data, std::size_t at, T value) {
    std::memcpy(data.bytes + at, &value, sizeof value);
}

// Whether the processor's physical address extension is on; nothing when the host cannot say.
std::optional<bool> PaeStatus() {
    // Half a megabyte: too much for the stack of a host's thread.
    const auto data = std::make_unique<dvmMemData>();
    Put(*data, kRequestAt, kPaeRequest);
    Put(*data, kRangeStartAt, kRangeStart);
    Put(*data, kRangeLengthAt, kRangeLength);
    if (GetPaeEnabled(data.get()) != 0) return std::nullopt;
    uint16_t status = 0;
    std::memcpy(&status, data->bytes + kPaeStatusAt, sizeof status);
    return status != 0;
}

}  // namespace

std::string MemoryTestComponent::Catalog() {
    // The catalog flag is on, so the device keeps its name unnumbered and stays out of the set.
    TotalMemoryDevice device(xmldef::memory);
    device.mStartAddress = kStartAddress;
    device.mEndAddress = kCatalogEndAddress;
    XmlObject reply;
    reply.SetTag(xmldef::catResult);
    reply.AddObject(XmlObject(device.ID(true)));
    return reply.GetXmlString();
}

std::string MemoryTestComponent::ID() {
    // The old device goes first, and with it every test that points into the records.
    PurgeDevices();
    GetMemoryInfoFromSMBIOS();
    if (const std::optional<bool> pae = PaeStatus()) paeEnabled = *pae;
    CreateDevices();
    XmlObject reply;
    reply.SetTag(xmldef::idResult);
    for (Device* device : mDevices) reply.AddObject(XmlObject(device->ID(false)));
    return reply.GetXmlString();
}

void MemoryTestComponent::CreateDevices() {
    auto device = std::make_unique<TotalMemoryDevice>(xmldef::memory);
    device->mReserved = 0;
    device->mStartAddress = kStartAddress;
    device->mEndAddress = CreateParmValueK(TotalMemoryKbytes);
    device->SizeK = strprintf("%" PRIu64, TotalMemoryKbytes);
    device->Size = strprintf("%" PRIu64 " %s", TotalMemoryKbytes >> 10, Translate("Mbytes").c_str());
    dbgprintf("quenl line %d, pTotalDevice->SizeK: \"%s\", pTotalDevice->Size: \"%s\"\n", __LINE__,
              device->SizeK.c_str(), device->Size.c_str());
    dbgprintf("quenl line %d, pMemDevices[0]: %x\n", __LINE__,
              static_cast<unsigned int>(reinterpret_cast<uintptr_t>(pMemDevices[0])));
    if (pMemDevices[0] != nullptr) device->SetEccMemoryFlag(pMemDevices[0]->eccMemory);
    device->mDescription = Translate("Test all available memory");
    // The set owns the device once it holds it.
    if (mDevices.insert(device.get()).second) static_cast<void>(device.release());
}
