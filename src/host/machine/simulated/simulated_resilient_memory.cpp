/*
 * Answers a driver's queries for records, events and counts from a description, before and after
 * one simulated error injection. Load fills the tables once. InjectErrors merely stamps the time;
 * ReadRecord and HasEvent compare the time passed since then with each injected change or event
 * and apply those that are due, leaving the loaded tables as they were. DIMM configurations are
 * not stored but built on request from the EEPROMs, so those must be in place before a DIMM with a
 * valid SPD is loaded.
 */
#include "host/machine/simulated/simulated_resilient_memory.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include "host/hardware.h"
#include "host/xml.h"

namespace host {

namespace {

constexpr uint64_t kMaxNumber = 0xFF;
constexpr uint64_t kMaxEventNumber = 0xFFFF;
constexpr uint64_t kMaxAfterMS = 0xFFFFFFFF;
constexpr uint64_t kMaxStatus = std::numeric_limits<int>::max();
constexpr size_t kMaxRecordBytes = 1024;  // the callers' buffers

// byCartridge and byDimm tell which attributes a kind needs; ReadKey turns down a record that
// lacks one or carries one its kind does not take.
struct RecordKind {
    const char* name;
    Machine::ResMemRecord kind;
    bool byCartridge;
    bool byDimm;
};

// dimmConfig is left out because ReadRecord builds that record from the described DIMMs, so
// neither a loaded record nor an injected change can name it.
constexpr RecordKind kRecordKinds[] = {
    {"config", Machine::ResMemRecord::config, false, false},
    {"status", Machine::ResMemRecord::status, false, false},
    {"cartridge", Machine::ResMemRecord::cartridge, true, false},
    {"dimmStatus", Machine::ResMemRecord::dimm, true, true},
};

int Small(const DescriptionElement& element, const char* name) {
    return static_cast<int>(element.Number(name, kMaxNumber));
}

/// A firmware status: a number with an optional minus sign.
int Status(const DescriptionElement& element, const char* name, int absent) {
    if (!element.Has(name)) return absent;
    const std::string text = element.Text(name);
    const bool negative = text.rfind('-', 0) == 0;
    const std::optional<uint64_t> magnitude = ParseDescriptionNumber(std::string_view(text).substr(negative ? 1 : 0));
    // The limit is the largest int, so neither the cast nor the negation below can overflow.
    if (!magnitude || *magnitude > kMaxStatus) element.FailAttribute(name, "\"" + text + "\" is not a status");
    const int value = static_cast<int>(*magnitude);
    return negative ? -value : value;
}

}  // namespace

// Serves loaded records and injected changes alike, so that a change meets its record through an
// equal key. Parts that the kind does not take are 0, and ReadRecord compares them as well: a
// status record is found only under cartridge 0 and DIMM 0.
SimulatedResilientMemory::RecordKey SimulatedResilientMemory::ReadKey(const DescriptionElement& record) {
    const std::string name = record.Text("kind");
    const RecordKind* kind = nullptr;
    for (const RecordKind& each : kRecordKinds) {
        if (name == each.name) kind = &each;
    }
    // The lines below dereference kind, so they rely on FailAttribute not returning.
    if (kind == nullptr)
        record.FailAttribute("kind", "\"" + name + "\" is not one of config, status, cartridge, dimmStatus");
    if (record.Has("cartridge") != kind->byCartridge)
        record.Fail("a " + name + " record " + (kind->byCartridge ? "needs" : "takes no") + " cartridge");
    if (record.Has("dimm") != kind->byDimm)
        record.Fail("a " + name + " record " + (kind->byDimm ? "needs" : "takes no") + " dimm");
    return {kind->kind, kind->byCartridge ? Small(record, "cartridge") : 0, kind->byDimm ? Small(record, "dimm") : 0};
}

// Without an "after" the event is due at once. Load does not allow that attribute on the driver's
// standing events, for which HasEvent ignores the time.
SimulatedResilientMemory::Event SimulatedResilientMemory::ReadEvent(const DescriptionElement& event) {
    return {static_cast<uint16_t>(event.Number("class", kMaxEventNumber)),
            static_cast<uint16_t>(event.Number("code", kMaxEventNumber)), event.Number("after", kMaxAfterMS, 0)};
}

void SimulatedResilientMemory::Load(const DescriptionElement& element) {
    if (mLoaded) element.Fail("a machine has one resilient-memory driver");
    mLoaded = true;
    element.AllowAttributes({"cards", "dimms", "first"});
    // If the group is not given, mCounts stays empty, and CardAndDimmCount returns false without
    // touching its outputs.
    if (element.HasGroup({"cards", "dimms", "first"}))
        mCounts = {Small(element, "cards"), Small(element, "dimms"), Small(element, "first")};

    XmlObject properties;
    properties.SetTag("structure");
    properties.SetAttribute("name", "resilientMemory");
    for (const DescriptionElement& child : element.Children()) {
        if (child.Tag() == "property") {
            child.AllowAttributes({"name", "caption", "value"});
            child.AllowNoChildren();
            properties.AddObject(child.Xml());
        } else if (child.Tag() == "record") {
            LoadRecord(child);
        } else if (child.Tag() == "dimm") {
            LoadDimm(child);
        } else if (child.Tag() == "event") {
            child.AllowAttributes({"class", "code"});
            child.AllowNoChildren();
            mEvents.push_back(ReadEvent(child));
        } else if (child.Tag() == "injection") {
            LoadInjection(child);
        } else {
            child.Fail("unknown element");
        }
    }
    // Comes after the loop so that properties may stand anywhere among the other children.
    mXml = properties.GetXmlString();
}

void SimulatedResilientMemory::LoadRecord(const DescriptionElement& record) {
    record.AllowAttributes({"kind", "cartridge", "dimm", "data"});
    record.AllowNoChildren();
    if (!mRecords.emplace(ReadKey(record), record.HexBytes("data", kMaxRecordBytes)).second)
        record.Fail("the record is given twice");
}

void SimulatedResilientMemory::LoadDimm(const DescriptionElement& dimm) {
    dimm.AllowAttributes({"board", "dimm", "present", "validSpd"});
    dimm.AllowNoChildren();
    const std::pair<int, int> place{Small(dimm, "board"), Small(dimm, "dimm")};
    const bool present = dimm.Flag("present", true);
    // Defaults to present, so an absent module need not mention its SPD, while a present one
    // without an EEPROM must say that its SPD is not valid.
    const bool validSpd = dimm.Flag("validSpd", present);
    if (validSpd && !present) dimm.Fail("a module that is not present has no SPD");
    // DimmConfig dereferences the EEPROM without a test and relies on this check.
    if (validSpd && mEeproms.AtDimm(place.first, place.second) == nullptr)
        dimm.Fail("no <eeprom> answers at this board and DIMM to give the SPD");
    if (!mDimms.emplace(place, Dimm{present, validSpd}).second) dimm.Fail("the DIMM is given twice");
}

// Gathers everything in a local and moves it into mInjection last, so the member is set once all
// the children have been read.
void SimulatedResilientMemory::LoadInjection(const DescriptionElement& injection) {
    if (mInjection) injection.Fail("a driver has one error injection");
    injection.AllowAttributes({"result"});
    Injection loaded{Status(injection, "result", 0), {}, {}};
    for (const DescriptionElement& child : injection.Children()) {
        child.AllowNoChildren();
        if (child.Tag() == "event") {
            child.AllowAttributes({"class", "code", "after"});
            loaded.events.push_back(ReadEvent(child));
        } else if (child.Tag() == "record") {
            child.AllowAttributes({"kind", "cartridge", "dimm", "data", "after"});
            std::optional<std::vector<uint8_t>> bytes;
            // A change without data withdraws the record: ReadRecord returns false from the time
            // the change is due, unless a later change brings the record back.
            if (child.Has("data")) bytes = child.HexBytes("data", kMaxRecordBytes);
            loaded.changes.push_back({ReadKey(child), child.Number("after", kMaxAfterMS, 0), std::move(bytes)});
        } else {
            child.Fail("unknown element");
        }
    }
    // A later change of one record overrides an earlier one.
    std::stable_sort(loaded.changes.begin(), loaded.changes.end(),
                     [](const Change& a, const Change& b) { return a.afterMS < b.afterMS; });
    mInjection = std::move(loaded);
}

// Starts from the loaded record, if there is one, and lets the injected changes that are due
// replace or withdraw it. A change can also supply a record that was never loaded. When the result
// is false, out keeps what it held.
bool SimulatedResilientMemory::ReadRecord(Machine::ResMemRecord kind, int cartridge, int dimm,
                                          std::vector<uint8_t>& out) const {
    if (kind == Machine::ResMemRecord::dimmConfig) {
        if (mDimms.count({cartridge, dimm}) == 0) return false;
        out = DimmConfig(cartridge, dimm);
        return true;
    }
    const RecordKey key{kind, cartridge, dimm};
    const auto found = mRecords.find(key);
    const std::vector<uint8_t>* record = found != mRecords.end() ? &found->second : nullptr;
    if (const std::optional<uint64_t> since = SinceInjection()) {
        // The changes are sorted by time, so the last match that is due wins; of two with the same
        // time, that is the one described later. With changes at 0 and 500 ms, a read at 300 ms
        // gets the first and a read at 500 ms the second.
        for (const Change& change : mInjection->changes) {
            if (change.key == key && change.afterMS <= *since) record = change.bytes ? &*change.bytes : nullptr;
        }
    }
    if (record == nullptr) return false;
    out = *record;
    return true;
}

bool SimulatedResilientMemory::HasEvent(uint16_t eventClass, uint16_t code) const {
    const auto matches = [&](const Event& event) { return event.eventClass == eventClass && event.code == code; };
    if (std::any_of(mEvents.begin(), mEvents.end(), matches)) return true;
    const std::optional<uint64_t> since = SinceInjection();
    // Testing since first also guards mInjection, because InjectErrors stamps no time unless an
    // injection is described.
    return since && std::any_of(mInjection->events.begin(), mInjection->events.end(),
                                [&](const Event& event) { return matches(event) && event.afterMS <= *since; });
}

// Gives no value when no injection is described. A result other than 0 is returned without
// stamping the time, so its events and changes never fall due. A repeated call keeps the first
// stamp and does not restart the delays.
std::optional<int> SimulatedResilientMemory::InjectErrors() {
    if (!mInjection) return std::nullopt;
    if (mInjection->result == 0 && !mInjectedAt) mInjectedAt = mClock.Ticks();
    return mInjection->result;
}

std::optional<uint64_t> SimulatedResilientMemory::SinceInjection() const {
    if (!mInjectedAt) return std::nullopt;
    // Brings ticks to the milliseconds of afterMS, rounding down: 1999 ticks count as 1, so a
    // change after 2 ms is not yet due.
    return (mClock.Ticks() - *mInjectedAt) / 1000;
}

bool SimulatedResilientMemory::CardAndDimmCount(int& cards, int& dimms, int& first) const {
    if (!mCounts) return false;
    cards = (*mCounts)[0];
    dimms = (*mCounts)[1];
    first = (*mCounts)[2];
    return true;
}

// Written field by field into the record's bytes: the record is packed, and its layout is the
// driver's, not this compiler's.
std::vector<uint8_t> SimulatedResilientMemory::DimmConfig(int board, int dimm) const {
    // ReadRecord has already found this place in mDimms; at() would throw for an unknown one.
    const Dimm& described = mDimms.at({board, dimm});
    // The zeros stand for whatever is not written below: without a valid SPD, both ulValidSPD and
    // the SPD bytes stay 0.
    std::vector<uint8_t> bytes(sizeof(_RESMEM_DIMM_CONFIG), 0);
    // memcpy copes with a field at any alignment, but it copies four bytes each time, so it suits
    // 32-bit fields only.
    const auto put = [&bytes](size_t offset, uint32_t value) { std::memcpy(&bytes[offset], &value, sizeof value); };
    put(offsetof(_RESMEM_DIMM_CONFIG, ulCartID), static_cast<uint32_t>(board));
    put(offsetof(_RESMEM_DIMM_CONFIG, ulDimmId), static_cast<uint32_t>(dimm));
    put(offsetof(_RESMEM_DIMM_CONFIG, ulPresent), described.present ? 1 : 0);
    if (described.validSpd) {
        // The driver reads the part when asked, so that what was written to it since shows.
        SpdEeprom& eeprom = *mEeproms.AtDimm(board, dimm);
        for (size_t offset = 0; offset < SpdEeprom::kBytes; ++offset)
            bytes[offsetof(_RESMEM_DIMM_CONFIG, spd) + offset] = eeprom.ReadByte(static_cast<uint8_t>(offset));
        put(offsetof(_RESMEM_DIMM_CONFIG, ulValidSPD), 1);
    }
    return bytes;
}

}  // namespace host
