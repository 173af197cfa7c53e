// The management controller's event log, read record by record.
#include "host/machine/event_log.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "host/errors.h"
#include "host/xml.h"

namespace {

/// A controller that keeps a log of 16-byte records under their ids, each naming the next.
class LoggingController : public host::Machine {
public:
    std::string SmbiosXml() override { return ""; }

    // Answers two commands of one network function: 0x40 gives the number of records, and 0x43
    // gives one record preceded by the id of the next. A request of another form gets a non-zero
    // completion code, while nullopt stands for a controller that does not reply at all.
    std::optional<host::IpmiReply> SendIpmi(uint8_t netFn, uint8_t command, const std::vector<uint8_t>& data) override {
        if (netFn != 0x0A) return host::IpmiReply{0xC1, {}};
        if (command == 0x40) return host::IpmiReply{0x00, {0x51, static_cast<uint8_t>(records.size()), 0}};
        if (command != 0x43 || data.size() != 6 || data[5] != 0xFF) return host::IpmiReply{0xC7, {}};
        // The id asked for is in bytes 2 and 3, low byte first: 22 00 asks for record 0x0022.
        const uint16_t id = static_cast<uint16_t>(data[2] | data[3] << 8);
        // Id 0 asks for the first record. In an empty log begin() equals end(), so the next line
        // returns before anything is dereferenced.
        const auto found = id == 0 ? records.begin() : records.find(id);
        if (found == records.end() || unanswered.count(id) != 0) return std::nullopt;
        const auto next = std::next(found);
        // 0xFFFF tells the reader that this was the last record. With ids 0x10, 0x22 and 0x30, the
        // reply for 0x22 starts with 30 00 and the one for 0x30 with FF FF.
        const uint16_t nextId = next == records.end() ? 0xFFFF : next->first;
        host::IpmiReply reply{0x00, {static_cast<uint8_t>(nextId), static_cast<uint8_t>(nextId >> 8)}};
        reply.data.insert(reply.data.end(), found->second.begin(), found->second.end());
        return reply;
    }

    // The map's ascending keys decide the order in which the records name each other.
    std::map<uint16_t, std::vector<uint8_t>> records;
    // Ids whose requests get no reply. They are compared with the id as asked, so a first record
    // asked for as 0 is still given.
    std::set<uint16_t> unanswered;
};

// A correctable ECC event of a memory sensor (type 0Ch, offset 0), asserted.
const std::vector<uint8_t> kCorrectableEcc = {0x10, 0x00, 0x02, 0x78, 0x56, 0x34, 0x12, 0x20,
                                              0x00, 0x04, 0x0C, 0x51, 0x6F, 0xA0, 0x01, 0xFF};
// The end of a memory event with offset 5, deasserted, and an OEM record without a timestamp.
const std::vector<uint8_t> kLoggingLimit = {0x22, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x20,
                                            0x00, 0x04, 0x0C, 0x51, 0xEF, 0x05, 0xFF, 0xFF};
// Byte 2 is the record type, 0xE0. The test expects the 13 bytes after it as plain data, with no
// sensor fields.
const std::vector<uint8_t> kOemRecord = {0x30, 0x00, 0xE0, 0x57, 0x01, 0x00, 0x00, 0x00,
                                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C};

}  // namespace

TEST(EventLog, GivesEachRecordInTheControllersOrder) {
    LoggingController controller;
    controller.records = {{0x0010, kCorrectableEcc}, {0x0022, kLoggingLimit}, {0x0030, kOemRecord}};
    XmlObject log(host::ReadEventLog(controller));
    const std::vector<XmlObject*> records = log.FindMatchingObjects("structure", "");
    ASSERT_EQ(records.size(), 3u);

    // Expected values follow from the bytes above: the timestamp 78 56 34 12 is 0x12345678, or
    // 305419896. Event types 6F and EF both read as 6F, since the top bit only tells asserted from
    // deasserted. The offset is the low half of the first event data byte, so A0 gives 0 and 05
    // gives 5.
    const struct {
        const char* property;
        const char* ecc;
        const char* limit;
    } cases[] = {
        {"recordId", "0010", "0022"},    {"recordType", "2", "2"},       {"timestamp", "305419896", "0"},
        {"generatorId", "0020", "0020"}, {"sensorTypeCode", "C", "C"},   {"sensorNumber", "51", "51"},
        {"eventType", "6F", "6F"},       {"sensorSpecOffset", "0", "5"}, {"eventData", "A0 01 FF", "05 FF FF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(records[0]->GetProperty(c.property), c.ecc) << c.property;
        EXPECT_EQ(records[1]->GetProperty(c.property), c.limit) << c.property;
    }
    EXPECT_EQ(records[2]->GetProperty("recordType"), "E0");
    EXPECT_EQ(records[2]->GetProperty("sensorTypeCode"), "");
    EXPECT_EQ(records[2]->GetProperty("data"), "57 01 00 00 00 00 00 00 00 00 00 00 0C");

    // A log with no records is a valid result, an empty document, and must not raise.
    controller.records.clear();
    EXPECT_TRUE(XmlObject(host::ReadEventLog(controller)).FindObjects("structure").empty());
}

TEST(EventLog, RaisesUnlessTheLogIsReadToItsEnd) {
    LoggingController controller;
    controller.records = {{0x0010, kCorrectableEcc}, {0x0022, kLoggingLimit}};
    // The first record still answers and names 0x0022 as the next, so the reader has one good
    // record in hand when the reply fails. It must raise rather than return that part.
    controller.unanswered.insert(0x0022);
    try {
        host::ReadEventLog(controller);
        FAIL() << "a log without its end was read";
    } catch (const KelError& error) {
        EXPECT_EQ(error.GetTitle(), "System Event Log Not Readable");
        EXPECT_NE(error.GetDescription().find("record 0022"), std::string::npos) << error.GetDescription();
    }

    // So does a log that leads back to a record already read.
    controller.unanswered.clear();
    controller.records = {{0x0010, kCorrectableEcc}};
    class Circling : public LoggingController {
    public:
        std::optional<host::IpmiReply> SendIpmi(uint8_t netFn, uint8_t command,
                                                const std::vector<uint8_t>& data) override {
            std::optional<host::IpmiReply> reply = LoggingController::SendIpmi(netFn, command, data);
            // Clearing both bytes of the next id sends the reader back to the start after each
            // record. A reader that just followed the ids would never finish, so a regression here
            // shows as a hang.
            if (command == 0x43 && reply) reply->data[0] = reply->data[1] = 0x00;  // always "next is the first"
            return reply;
        }
    } circling;
    circling.records = controller.records;
    EXPECT_THROW(host::ReadEventLog(circling), KelError);
}
