// The bit error test: each readable DIMM's SPD error log, read in the layout of its memory type.
#include "memory/bit_error_test.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

#include "host/errors.h"
#include "host/hardware.h"
#include "host/text.h"
#include "memory/dimm_records.h"
#include "memory/memory_utilities.h"
#include "memory/memxml.h"
#include "memory/module_names.h"
#include "memory/spd/spd_info.h"
#include "memory/spd/spd_layout.h"
#include "memory/total_memory_device.h"

ClassRegistrar<BitErrorTest> BitErrorTestClassRegistrar;

namespace {

constexpr uint32_t kModulePresent = 1;

/// What one DIMM's SPD error log says.
enum class ErrorLog { absent, clean, recordsError };

// The log lies where the module's memory type keeps it. Without its signature the status bytes
// are whatever the module's maker left in them, and say nothing.
ErrorLog ReadErrorLog(const MemDevice& record, const unsigned char* image) {
    const bool fullyBuffered = SpdInfo::IsFullyBufferedDimm(image);
    const spd::ErrorLogLayout& layout = fullyBuffered ? spd::kFullyBufferedLog : spd::kDdr2Log;
    if (!std::equal(std::begin(spd::kLogSignature), std::end(spd::kLogSignature), image + layout.signature))
        return ErrorLog::absent;
    const std::unique_ptr<SpdInfo> info =
        fullyBuffered ? std::make_unique<FbdSpdInfo>(record.bankNumber, record.moduleNumber, image, nullptr)
                      : std::make_unique<SpdInfo>(record.bankNumber, record.moduleNumber, image, nullptr);
    const bool error =
        SpdStatusRecordsError(info->GetSingleBitThresholdStatus()) || SpdStatusRecordsError(info->GetMultiBitStatus());
    return error ? ErrorLog::recordsError : ErrorLog::clean;
}

// Each module's line in the output: the module, as the DIMM temperature test words it, and what
// its SPD said.
std::string ModuleLine(const MemDevice& record, const char* said) {
    return DimmText(record) + Translate(said) + "\n";
}

const char* Said(ErrorLog log) {
    switch (log) {
        case ErrorLog::absent:
            return "no error log in its SPD";
        case ErrorLog::clean:
            return "error log clear";
        case ErrorLog::recordsError:
            return "error log records an error";
    }
    return "";
}

std::string Location(const MemDevice& record) {
    const std::string numbers = strprintf("%s: %d, %s: %d", Translate("Board").c_str(), record.bankNumber,
                                          Translate("DIMM").c_str(), record.moduleNumber);
    return NumberedModuleText(numbers, record, DimmRecords());
}

}  // namespace

BitErrorTest::BitErrorTest(TotalMemoryDevice* device) : Stored(memxml::bitErrorTest, device) {}

void BitErrorTest::SetParameters() {
    caption = Translate("Bit Error test");
    description = Translate("This test reports any Bit errors that have been logged by the system.");
    interactive = requiresMedia = requiresEquipment = requiresWindow = quick = localOnly = fieldtest = false;
    complete = singleThread = true;
}

// Every DIMM is read, so that the failure names each one whose log records an error, and the
// output gives each module a line: one whose log could not be read was not judged.
bool BitErrorTest::DoRun(const XmlObject&) {
    auto* memory = dynamic_cast<TotalMemoryDevice*>(GetDevice());
    if (memory == nullptr) throw KelError("Internal Error, Device not created", "", "");

    int read = 0, logs = 0;
    std::string failing;
    for (MemDevice* record : DimmRecords()) {
        if (record == nullptr) continue;
        _RESMEM_DIMM_CONFIG dimm{};
        // Boards count from the system board's 0, the SPD readers' cards from its -1.
        if (!memory->GetDimmSPDInfo(record->bankNumber - 1, record->moduleNumber, &dimm, record) ||
            dimm.ulPresent != kModulePresent || dimm.ulValidSPD == 0) {
            // A socket whose SPD cannot be read may be empty; one that the firmware gives a size
            // holds a module.
            if (record->sizeK != 0) output << ModuleLine(*record, "SPD not read");
            continue;
        }
        ++read;
        const ErrorLog log = ReadErrorLog(*record, dimm.spd);
        output << ModuleLine(*record, Said(log));
        if (log == ErrorLog::absent) continue;
        ++logs;
        if (log == ErrorLog::clean) continue;
        dbgprintf("quenl line %d, Bit error logged on board %d, DIMM %d\n", __LINE__, record->bankNumber,
                  record->moduleNumber);
        failing += (failing.empty() ? "" : "; ") + Location(*record);
    }
    output << strprintf("%s: %d, %s: %d", Translate("DIMMs read").c_str(), read, Translate("Error logs").c_str(), logs);
    if (!failing.empty()) throw KelError(Translate("Single or Multiple bit error occurs"), failing, "");
    // The logs are kept in the modules' SPD: where none could be read, or none of those read keeps
    // a log, nothing was judged.
    if (read == 0) throw KelError(Translate("No DIMM SPD could be read"), "", "");
    if (logs == 0) throw KelError(Translate("No DIMM SPD error log could be read"), "", "");
    return true;
}
