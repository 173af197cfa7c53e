// The resilient-memory driver of a simulated machine: its properties, its records, its card and
// DIMM counts, and the DIMM records in which it hands over each DIMM's SPD. It answers only while
// the machine says the driver is loaded.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "host/machine/machine.h"
#include "host/machine/simulated/simulated_eeproms.h"
#include "host/machine/simulated/simulated_subject.h"

namespace host {

class SimulatedResilientMemory : public SimulatedSubject {
public:
    /// The DIMM records take their SPD from these EEPROMs, read when the driver is asked.
    explicit SimulatedResilientMemory(SimulatedEeproms& eeproms) : mEeproms(eeproms) {}

    void Load(const DescriptionElement& element) override;

    /// The driver's properties; empty when the description has no driver.
    const std::string& Xml() const { return mXml; }
    bool ReadRecord(Machine::ResMemRecord kind, int cartridge, int dimm, std::vector<uint8_t>& out) const;
    bool CardAndDimmCount(int& cards, int& dimms, int& first) const;

private:
    void LoadRecord(const DescriptionElement& record);
    void LoadDimm(const DescriptionElement& dimm);
    std::vector<uint8_t> DimmConfig(int board, int dimm) const;

    struct Dimm {
        bool present;
        bool validSpd;
    };
    using RecordKey = std::tuple<Machine::ResMemRecord, int, int>;  // kind, cartridge, DIMM

    SimulatedEeproms& mEeproms;
    bool mLoaded = false;
    std::string mXml;
    std::optional<std::array<int, 3>> mCounts;  // cards, DIMMs, first card
    std::map<RecordKey, std::vector<uint8_t>> mRecords;
    std::map<std::pair<int, int>, Dimm> mDimms;  // by board and DIMM
};

}  // namespace host
