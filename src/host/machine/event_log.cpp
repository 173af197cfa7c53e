#include "host/machine/event_log.h"

#include <set>
#include <vector>

#include "host/errors.h"
#include "host/little_endian.h"
#include "host/names.h"
#include "host/text.h"
#include "host/xml.h"

namespace host {

namespace {

constexpr uint8_t kStorageNetFn = 0x0A;
constexpr uint8_t kGetSelInfo = 0x40, kGetSelEntry = 0x43;
constexpr uint8_t kCompletedNormally = 0x00;

// Get SEL Info answers the version, then the number of entries.
constexpr size_t kEntryCountAt = 1;
// Get SEL Entry takes a reservation (none is needed to read whole records), the record id, an
// offset and a length, of which 0xFF reads the whole record; it answers the next record's id,
// then the record.
constexpr uint16_t kNoReservation = 0x0000;
constexpr uint16_t kFirstRecord = 0x0000, kLastRecord = 0xFFFF;
constexpr uint8_t kFromStart = 0x00, kWholeRecord = 0xFF;
constexpr size_t kNextRecordAt = 0, kRecordAt = 2, kRecordBytes = 16;

// The type of record that a sensor's event makes, and its fields.
constexpr uint8_t kSystemEventRecord = 0x02;
constexpr size_t kRecordIdAt = 0, kRecordTypeAt = 2, kTimestampAt = 3, kGeneratorIdAt = 7, kSensorTypeAt = 10,
                 kSensorNumberAt = 11, kEventTypeAt = 12, kEventDataAt = 13, kEventDataBytes = 3;
constexpr uint8_t kEventTypeMask = 0x7F;  // bit 7 tells an assertion from a deassertion
constexpr uint8_t kOffsetMask = 0x0F;     // event data 1 carries the offset in its low nibble

/// A field of at most four bytes.
uint32_t Field(const std::vector<uint8_t>& bytes, size_t at, size_t width) {
    return static_cast<uint32_t>(LoadLittleEndian(bytes, at, width));
}

std::string HexBytes(const std::vector<uint8_t>& bytes, size_t at, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += strprintf(i == 0 ? "%02X" : " %02X", bytes[at + i]);
    return text;
}

/// The data of the controller's answer; raises when there is none, or not as long as wanted.
std::vector<uint8_t> Ask(Machine& machine, uint8_t command, const std::vector<uint8_t>& data, size_t wanted,
                         const std::string& what) {
    const std::optional<IpmiReply> reply = machine.SendIpmi(kStorageNetFn, command, data);
    if (reply && reply->completionCode == kCompletedNormally && reply->data.size() >= wanted) return reply->data;
    const std::string answer = !reply ? "no answer"
                               : reply->completionCode != kCompletedNormally
                                   ? strprintf("completion code %02X", reply->completionCode)
                                   : strprintf("%zu bytes", reply->data.size());
    throw KelError("System Event Log Not Readable",
                   strprintf("The management controller gave %s for %s.", answer.c_str(), what.c_str()), "");
}

XmlObject RecordElement(const std::vector<uint8_t>& record) {
    XmlObject element;
    element.SetTag(xmldef::structure);
    element.SetAttribute(xmldef::name, "selRecord");
    element.SetAttribute(xmldef::caption, "System Event Log Record");
    const auto add = [&](const char* name, const char* caption, const std::string& value) {
        element.AddProperty(name, caption, value, xafNone);
    };
    add("recordId", "Record ID", strprintf("%04X", Field(record, kRecordIdAt, 2)));
    add("recordType", "Record Type", strprintf("%X", record[kRecordTypeAt]));
    if (record[kRecordTypeAt] != kSystemEventRecord) {
        add("data", "Data", HexBytes(record, kTimestampAt, kRecordBytes - kTimestampAt));
        return element;
    }
    add("timestamp", "Timestamp", std::to_string(Field(record, kTimestampAt, 4)));
    add("generatorId", "Generator ID", strprintf("%04X", Field(record, kGeneratorIdAt, 2)));
    add("sensorTypeCode", "Sensor Type", strprintf("%X", record[kSensorTypeAt]));
    add("sensorNumber", "Sensor Number", strprintf("%X", record[kSensorNumberAt]));
    add("eventType", "Event Type", strprintf("%X", record[kEventTypeAt] & kEventTypeMask));
    add("sensorSpecOffset", "Sensor-Specific Offset", strprintf("%X", record[kEventDataAt] & kOffsetMask));
    add("eventData", "Event Data", HexBytes(record, kEventDataAt, kEventDataBytes));
    return element;
}

}  // namespace

std::string ReadEventLog(Machine& machine) {
    XmlObject log;
    log.SetTag("sel");
    const std::vector<uint8_t> info = Ask(machine, kGetSelInfo, {}, kEntryCountAt + 2, "the log's size");
    if (Field(info, kEntryCountAt, 2) == 0) return log.GetXmlString();

    // A record that comes round again would lead round again, and the log would never end.
    std::set<uint16_t> seen;
    for (uint16_t id = kFirstRecord; id != kLastRecord;) {
        const std::string what = strprintf("record %04X", id);
        if (!seen.insert(id).second) {
            throw KelError("System Event Log Not Readable",
                           strprintf("The management controller's log leads back to %s.", what.c_str()), "");
        }
        std::vector<uint8_t> request;
        AppendLittleEndian(request, kNoReservation, 2);
        AppendLittleEndian(request, id, 2);
        request.push_back(kFromStart);
        request.push_back(kWholeRecord);
        const std::vector<uint8_t> entry = Ask(machine, kGetSelEntry, request, kRecordAt + kRecordBytes, what);
        log.AddObject(RecordElement({entry.begin() + kRecordAt, entry.begin() + kRecordAt + kRecordBytes}));
        id = static_cast<uint16_t>(Field(entry, kNextRecordAt, 2));
    }
    return log.GetXmlString();
}

}  // namespace host
