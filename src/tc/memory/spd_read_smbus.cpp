// SPD reads through the I/O ports of the MCP SMBus controller, one byte per transaction.
#include <span>

#include "host/hardware.h"
#include "host/text.h"
#include "memory/dimm_records.h"
#include "memory/spd/part_number_list.h"
#include "memory/spd/spd_layout.h"
#include "memory/spd_report.h"
#include "memory/total_memory_device.h"

namespace {

// The controller's ports, from its I/O base.
constexpr uint16_t kProtocolPort = 0x00;  // a protocol code starts a transaction
constexpr uint16_t kStatusPort = 0x01;
constexpr uint16_t kAddressPort = 0x02;  // the EEPROM's 8-bit SMBus address
constexpr uint16_t kCommandPort = 0x03;  // the SPD offset
constexpr uint16_t kDataPort = 0x04;
constexpr uint16_t kProbePort = 0x24;
constexpr uint8_t kReadByte = 0x07;
constexpr uint8_t kStartProbe = 0x01;

// Status: bit 7 ends a transaction; alone it means success.
constexpr uint8_t kStatusDone = 0x80;
constexpr int kStatusPolls = 2000;
// Reading the POST code port gives the bus a moment between polls.
constexpr uint16_t kDelayPort = 0x80;

// SPD EEPROMs answer at SMBus addresses A0 to AF.
constexpr uint8_t kFirstSpdAddress = 0xA0;
constexpr uint8_t kLastSpdAddress = 0xAF;

}  // namespace

bool TotalMemoryDevice::MCPWait(unsigned long statusPort) {
    const auto port = static_cast<uint16_t>(statusPort);
    dvmIoportinb(kDelayPort);
    // One poll more than the limit, whose answer cannot succeed.
    for (int poll = 1; poll <= kStatusPolls + 1; ++poll) {
        const uint8_t status = dvmIoportinb(port);
        if (status & kStatusDone) return poll <= kStatusPolls && status == kStatusDone;
        dvmIoportinb(kDelayPort);
    }
    return false;
}

void TotalMemoryDevice::GetMCPSPDInfo(XmlObject& xml, const PartNumberList& spareParts) {
    const std::span<MemDevice* const> records = DimmRecords();
    dbgprintf("quenl line %d, GetDeviceCount() is %zu\n", __LINE__, records.size());
    const auto port = [this](uint16_t offset) { return static_cast<uint16_t>(mMcpIoBase + offset); };
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i] == nullptr) continue;
        const uint8_t address = records[i]->smbusAddress;
        if (address < kFirstSpdAddress || address > kLastSpdAddress) continue;

        unsigned char image[spd::kImageSize] = {};
        dvmIoportoutb(port(kProbePort), kStartProbe);
        dvmIoportoutb(port(kAddressPort), address);
        dvmIoportoutb(port(kCommandPort), 0);
        dvmIoportoutb(port(kProtocolPort), kReadByte);
        const bool valid = MCPWait(port(kStatusPort));
        if (valid) {
            for (int offset = 0; offset < spd::kImageSize; ++offset) {
                dvmIoportoutb(port(kCommandPort), static_cast<uint8_t>(offset));
                dvmIoportoutb(port(kProtocolPort), kReadByte);
                // A byte whose transaction fails stays as it was.
                if (MCPWait(port(kStatusPort))) image[offset] = dvmIoportinb(port(kDataPort));
            }
        }
        dbgprintf("quenl line %d, ValidSPD=%d\n", __LINE__, valid ? 1 : 0);
        if (!valid) continue;
        // Captioned by the module's own board and DIMM, as on every other road; named after card 0
        // and the module's place in the table, which keeps it apart from the driver's report of the
        // same module.
        PartNumberList list = spareParts;
        ReportSpd(xml, records[i]->bankNumber, records[i]->moduleNumber, image, list, SpdKey{0, static_cast<int>(i)});
    }
}
