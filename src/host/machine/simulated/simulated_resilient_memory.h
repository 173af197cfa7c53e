// The resilient-memory driver of a simulated machine: its properties, its records, its card and
// DIMM counts, the DIMM records in which it hands over each DIMM's SPD, the management event log,
// and the firmware's error injection, after which the records and the log change as the clock
// passes. It answers only while the machine says the driver is loaded.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "host/machine/machine.h"
#include "host/machine/simulated/simulated_clock.h"
#include "host/machine/simulated/simulated_eeproms.h"
#include "host/machine/simulated/simulated_subject.h"

namespace host {

class SimulatedResilientMemory : public SimulatedSubject {
public:
    /// The DIMM records take their SPD from these EEPROMs, read when the driver is asked; an
    /// injection's changes fall due by this clock.
    SimulatedResilientMemory(SimulatedEeproms& eeproms, const SimulatedClock& clock)
        : mEeproms(eeproms), mClock(clock) {}

    void Load(const DescriptionElement& element) override;

    /// The driver's properties; empty when the description has no driver.
    const std::string& Xml() const { return mXml; }
    bool ReadRecord(Machine::ResMemRecord kind, int cartridge, int dimm, std::vector<uint8_t>& out) const;
    bool CardAndDimmCount(int& cards, int& dimms, int& first) const;

    /// True when the management event log holds an event of that class and code.
    bool HasEvent(uint16_t eventClass, uint16_t code) const;
    /// Injects memory errors: the firmware call's status, or nullopt when the firmware offers no
    /// injection. The first injection that succeeds starts the changes; later ones add nothing.
    std::optional<int> InjectErrors();

private:
    using RecordKey = std::tuple<Machine::ResMemRecord, int, int>;  // kind, cartridge, DIMM
    struct Event {
        uint16_t eventClass;
        uint16_t code;
        uint64_t afterMS;  // since the injection; 0 for an event logged from the start
    };
    /// A record that an injection replaces, or withdraws when it has no bytes.
    struct Change {
        RecordKey key;
        uint64_t afterMS;
        std::optional<std::vector<uint8_t>> bytes;
    };
    struct Injection {
        int result;
        std::vector<Event> events;
        std::vector<Change> changes;  // in the order they fall due
    };

    static RecordKey ReadKey(const DescriptionElement& record);
    static Event ReadEvent(const DescriptionElement& event);
    void LoadRecord(const DescriptionElement& record);
    void LoadDimm(const DescriptionElement& dimm);
    void LoadInjection(const DescriptionElement& injection);
    std::vector<uint8_t> DimmConfig(int board, int dimm) const;
    /// Milliseconds since the injection started the changes; nullopt before.
    std::optional<uint64_t> SinceInjection() const;

    struct Dimm {
        bool present;
        bool validSpd;
    };

    SimulatedEeproms& mEeproms;
    const SimulatedClock& mClock;
    bool mLoaded = false;
    std::string mXml;
    std::optional<std::array<int, 3>> mCounts;  // cards, DIMMs, first card
    std::map<RecordKey, std::vector<uint8_t>> mRecords;
    std::map<std::pair<int, int>, Dimm> mDimms;  // by board and DIMM
    std::vector<Event> mEvents;
    std::optional<Injection> mInjection;
    std::optional<uint64_t> mInjectedAt;  // clock ticks, microseconds
};

}  // namespace host
