/*
 * Plays the memory self test without testing anything: Load takes the outcome and the errors from
 * the description, and Reboot turns them into the two result variables. Reboot acts only while the
 * arming variable holds the run value, and takes the selected tests and the seed from the
 * variables as they stand at that moment. It leaves the arming variable as it was, so the next
 * reboot runs the test again. Results packs the errors into little-endian records behind a count
 * byte, with valid bits that tell which fields were given.
 */
#include "host/machine/simulated/simulated_firmware.h"

#include <algorithm>
#include <string>

#include "host/little_endian.h"

namespace host {

namespace {

// The variables that arm the self test and those that carry its results back.
constexpr char kDiagnostics[] = "VZTDIAG", kSelectedTests[] = "VZTMTC", kSeed[] = "VZTMTS";
constexpr char kCompletedTests[] = "VZTMTF", kResults[] = "VZTMTR";
constexpr uint8_t kRunSelfTest = 0x01;

constexpr uint8_t kCorrectable = 0, kUncorrectable = 1;
constexpr uint64_t kMaxByte = 0xFF, kMaxWord = 0xFFFF, kMaxQuad = ~uint64_t{0};
// The results variable counts its records in one byte.
constexpr std::size_t kMaxRecords = 0xFF;

// An error record: its fields' offsets and valid bits. The firmware reports every error in the
// first loop, and its location detail with the board and DIMM.
constexpr std::size_t kRecordSize = 34;
// The fields are packed without alignment: the address takes bytes 7 to 14, the data 15 to 22, the
// test 23 and 24, the seed 29 to 32. Bytes 4 and 25 to 28 belong to no field named here and stay
// 0.
constexpr std::size_t kValidBits = 0, kDimm = 2, kBoard = 3, kErrorType = 5, kDq = 6, kAddress = 7, kFailData = 15,
                      kTest = 23, kRecordSeed = 29, kLoopCount = 33;
constexpr uint16_t kDimmValid = 0x0001, kBoardValid = 0x0002, kLocationDetailValid = 0x0004, kErrorTypeValid = 0x0008,
                   kDqValid = 0x0010, kAddressValid = 0x0020, kFailDataValid = 0x0040, kLoopCountValid = 0x0800;
constexpr uint8_t kFirstLoop = 1;

/// A variable's number, of which a short variable holds only the low bytes.
uint64_t VariableNumber(const std::vector<uint8_t>& bytes, std::size_t width) {
    // The smaller of the two sizes keeps the load inside the variable: bytes 34 12 with a width of
    // 4 are loaded as two bytes and give 0x1234.
    return LoadLittleEndian(bytes, 0, std::min(width, bytes.size()));
}

template <class T>
std::optional<T> Optional(const DescriptionElement& element, const char* name, uint64_t max) {
    // An attribute left out stays distinct from one given as 0, which Results needs to set the
    // valid bits. The caller's max has to fit T, or the cast below would cut the number.
    if (!element.Has(name)) return std::nullopt;
    return static_cast<T>(element.Number(name, max));
}

}  // namespace

void SimulatedFirmware::Load(const DescriptionElement& element) {
    // Tested before the flag is set, so a second <firmware> is refused instead of adding its
    // errors to those of the first.
    if (mPresent) element.Fail("a machine has one firmware");
    mPresent = true;
    element.AllowAttributes({"selfTest", "completed"});
    const std::string outcome = element.Has("selfTest") ? element.Text("selfTest") : "passes";
    if (outcome == "passes") {
        mOutcome = Outcome::passes;
    } else if (outcome == "incomplete") {
        mOutcome = Outcome::incomplete;
    } else if (outcome == "fails") {
        mOutcome = Outcome::fails;
    } else {
        element.FailAttribute("selfTest", "\"" + outcome + "\" is not one of passes, incomplete, fails");
    }
    // Needs the outcome, so it stands after the choice above. A mask given with any other outcome
    // would have no effect, since Reboot uses it for an incomplete run alone.
    if (element.Has("completed") && mOutcome != Outcome::incomplete)
        element.FailAttribute("completed", "only an incomplete self test leaves tests out");
    mCompleted = static_cast<uint16_t>(element.Number("completed", kMaxWord, 0));

    for (const DescriptionElement& child : element.Children()) {
        if (child.Tag() != "error") child.Fail("unknown element");
        mErrors.push_back(ReadError(child));
    }
    // Refuses both mismatches at once: a failing test without errors, and errors under another
    // outcome. Results relies on this, as it never looks at the outcome: an empty list means that
    // nothing was found.
    if ((mOutcome == Outcome::fails) != !mErrors.empty())
        element.Fail("a self test that fails reports an <error>, and only such a one");
}

SimulatedFirmware::FoundError SimulatedFirmware::ReadError(const DescriptionElement& element) {
    element.AllowAttributes({"board", "dimm", "type", "dq", "address", "data"});
    element.AllowNoChildren();
    FoundError error;
    error.board = Optional<uint8_t>(element, "board", kMaxByte);
    error.dimm = Optional<uint8_t>(element, "dimm", kMaxByte);
    const std::string type = element.Has("type") ? element.Text("type") : "uncorrectable";
    if (type != "correctable" && type != "uncorrectable")
        element.FailAttribute("type", "\"" + type + "\" is not one of correctable, uncorrectable");
    // The check above has left two possible words, so whatever is not correctable is uncorrectable
    // here.
    error.type = type == "correctable" ? kCorrectable : kUncorrectable;
    error.dq = Optional<uint8_t>(element, "dq", kMaxByte);
    error.address = Optional<uint64_t>(element, "address", kMaxQuad);
    error.data = Optional<uint64_t>(element, "data", kMaxQuad);
    return error;
}

void SimulatedFirmware::Reboot() {
    // A variable that is not set reads as empty, which counts as not armed below and as no tests
    // selected or a seed of 0 further on.
    const auto value = [&](const char* name) { return mVariables.Get(name).value_or(std::vector<uint8_t>{}); };
    const std::vector<uint8_t> armed = value(kDiagnostics);
    // The whole first byte has to equal the run value; a byte of 0x03 does not arm the test,
    // although it has that bit set. Nothing is written in that case, so earlier results stay.
    if (armed.empty() || armed[0] != kRunSelfTest) return;
    const auto selected = static_cast<uint16_t>(VariableNumber(value(kSelectedTests), 2));
    const auto seed = static_cast<uint32_t>(VariableNumber(value(kSeed), 4));
    // A test counts as completed only when it was also selected: 0x000E selected with a described
    // mask of 0x0016 gives 0x0006.
    const uint16_t completed = mOutcome == Outcome::incomplete ? selected & mCompleted : selected;
    std::vector<uint8_t> completedBytes(2);
    StoreLittleEndian(completedBytes, 0, completed, 2);
    mVariables.Set(kCompletedTests, completedBytes);
    // Errors are found by the first test that runs.
    const auto firstTest = static_cast<uint16_t>(selected & -selected);
    // In firstTest only the lowest set bit of the selection is left: 0x000C gives 0x0004, and an
    // empty selection gives 0. The variable is written even when there are no errors, as a single
    // count byte of 0, so that it replaces the results of an earlier run.
    mVariables.Set(kResults, Results(firstTest, seed));
}

std::vector<uint8_t> SimulatedFirmware::Results(uint16_t test, uint32_t seed) const {
    // Errors past the 255th are dropped, so that the count byte always agrees with the records
    // that follow it.
    const std::size_t count = std::min(mErrors.size(), kMaxRecords);
    // The vector starts as zeros, which fills the bytes that no field covers. Two errors make 1 +
    // 2 * 34 = 69 bytes, with the records at 1 and 35.
    std::vector<uint8_t> results(1 + count * kRecordSize);
    results[0] = static_cast<uint8_t>(count);
    for (std::size_t i = 0; i < count; ++i) {
        const FoundError& error = mErrors[i];
        const std::size_t record = 1 + i * kRecordSize;
        // The type and the loop count are known for every error, so their bits are always set,
        // giving 0x0808. An error with board, DIMM and dq ends at 0x081F; one with the board alone
        // ends at 0x080A, without the location detail.
        uint16_t valid = kErrorTypeValid | kLoopCountValid;
        if (error.dimm) valid |= kDimmValid;
        if (error.board) valid |= kBoardValid;
        if (error.board && error.dimm) valid |= kLocationDetailValid;
        if (error.dq) valid |= kDqValid;
        if (error.address) valid |= kAddressValid;
        if (error.data) valid |= kFailDataValid;
        StoreLittleEndian(results, record + kValidBits, valid, 2);
        // A field that was not given is stored as 0, the same as a real 0; only its valid bit
        // tells the two apart.
        StoreLittleEndian(results, record + kDimm, error.dimm.value_or(0), 1);
        StoreLittleEndian(results, record + kBoard, error.board.value_or(0), 1);
        StoreLittleEndian(results, record + kErrorType, error.type, 1);
        StoreLittleEndian(results, record + kDq, error.dq.value_or(0), 1);
        StoreLittleEndian(results, record + kAddress, error.address.value_or(0), 8);
        StoreLittleEndian(results, record + kFailData, error.data.value_or(0), 8);
        StoreLittleEndian(results, record + kTest, test, 2);
        StoreLittleEndian(results, record + kRecordSeed, seed, 4);
        StoreLittleEndian(results, record + kLoopCount, kFirstLoop, 1);
    }
    return results;
}

}  // namespace host
