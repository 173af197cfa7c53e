/*
 * Turns a case's firmware settings into the XML that describes a simulated machine. Records hold
 * sparse words by byte offset, which become hex bytes; the starting records and events come first,
 * then those an injection brings, each marked with its delay.
 */
#include "memory/support/resilient_firmware.h"

#include <algorithm>

#include "host/text.h"
#include "memory/protection/management_events.h"

namespace memory_test {

namespace {

std::string RecordElement(const RecordId& id, const RecordWords& words, const std::string& extra) {
    std::string element = "<record kind=\"" + id.kind + "\"";
    if (id.cartridge >= 0) element += strprintf(" cartridge=\"%d\"", id.cartridge);
    if (id.dimm >= 0) element += strprintf(" dimm=\"%d\"", id.dimm);
    if (words) {
        // The record ends with its furthest word and gaps are zero: a lone word 1 at offset 4
        // gives size 8 and the data 00 00 00 00 01 00 00 00.
        size_t size = 0;
        for (const auto& [offset, value] : *words) size = std::max(size, offset + sizeof value);
        std::vector<uint8_t> bytes(size, 0);
        for (const auto& [offset, value] : *words)
            for (size_t byte = 0; byte < sizeof value; ++byte)
                bytes[offset + byte] = static_cast<uint8_t>(value >> 8 * byte);
        element += " data=\"";
        for (size_t i = 0; i < bytes.size(); ++i)
            element += strprintf(i == 0 ? "%02X" : " %02X", static_cast<unsigned int>(bytes[i]));
        element += "\"";
    }
    return element + extra + "/>";
}

std::string EventElement(uint16_t code, const std::string& extra) {
    return strprintf("<event class=\"%d\" code=\"%d\"", ekl::kMemoryEvents, code) + extra + "/>";
}

}  // namespace

void SetWord(Records& records, const RecordId& record, size_t offset, uint32_t value) {
    RecordWords& words = records[record];
    // A record marked as unanswered gets an empty map first, so setting a word makes it answered.
    if (!words) words.emplace();
    (*words)[offset] = value;
}

std::string ResilientFirmware::Description() const {
    std::string text = strprintf("<machine health=\"%d\"><resilientMemory>", health ? 1 : 0);
    for (const auto& [id, words] : records)
        if (words) text += RecordElement(id, words, "");
    for (const uint16_t code : events) text += EventElement(code, "");
    // The changes hang on the injection element, so without a result they are left out as well.
    if (injectionResult) {
        text += strprintf("<injection result=\"%d\">", *injectionResult);
        for (const FirmwareChange& change : changes) {
            const std::string after = strprintf(" after=\"%llu\"", static_cast<unsigned long long>(change.afterMS));
            // Unlike the starting records, one without words is still written here, with no data
            // attribute, so a change can name a record that has none.
            for (const auto& [id, words] : change.records) text += RecordElement(id, words, after);
            for (const uint16_t code : change.events) text += EventElement(code, after);
        }
        text += "</injection>";
    }
    return text + "</resilientMemory></machine>";
}

}  // namespace memory_test
