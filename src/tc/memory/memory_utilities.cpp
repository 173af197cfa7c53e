// Helpers that the memory tests and the identification share: size and number texts, the SPD
// error log, hex dumps, locator names and sample errors.
#include "memory/memory_utilities.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "host/errors.h"
#include "host/hardware.h"
#include "host/text.h"
#include "memory/ascii.h"
#include "memory/spd/spd_layout.h"

namespace {

constexpr int kDone = 0, kInvalidText = 95;

// Size suffixes, each a power of 1024 of the unit that the text counts.
struct SizeSuffix {
    char letter;
    int power;
};
constexpr SizeSuffix kSizeSuffixes[] = {{'G', 3}, {'M', 2}, {'K', 1}};
constexpr char kHexSuffix = 'H';

std::optional<int> SuffixPower(char c) {
    for (const SizeSuffix& suffix : kSizeSuffixes)
        if (suffix.letter == ascii::ToUpper(c)) return suffix.power;
    return std::nullopt;
}

constexpr uint64_t PowerOf1024(int power) {
    return power <= 0 ? 1 : uint64_t{1} << (10 * power);
}

// Hexadecimal digits of either case, modulo 2^64; nothing for a text with any other character.
std::optional<uint64_t> ParseHex(std::string_view digits) {
    uint64_t value = 0;
    for (const char c : digits) {
        const int digit = ascii::HexDigitValue(c);
        if (digit < 0) return std::nullopt;
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    return value;
}

// Blanks and a sign, then decimal digits up to the first other character; 0 when there are none.
// Beyond 64 bits it keeps the nearest limit.
int64_t ParseDecimal(std::string_view text) {
    return std::strtoll(std::string(text).c_str(), nullptr, 10);
}

// A text's number before its suffix: a multiplier and the digits it applies to.
struct NumberText {
    std::string_view digits;
    int power = 0;
    bool hexadecimal = false;
};

NumberText SplitSuffix(std::string_view text) {
    // A single character is a number, never a suffix.
    if (text.size() <= 1) return {text};
    const char last = ascii::ToUpper(text.back());
    const std::string_view digits = text.substr(0, text.size() - 1);
    if (last == kHexSuffix) return {digits, 0, true};
    if (const std::optional<int> power = SuffixPower(last)) return {digits, *power};
    return {text};
}

bool StoreWidth(ParmType type, uint64_t value, void* out) {
    if (out == nullptr) return false;
    switch (type) {
        case ptByte:
            *static_cast<uint8_t*>(out) = static_cast<uint8_t>(value);
            return true;
        case ptWord:
            *static_cast<uint16_t*>(out) = static_cast<uint16_t>(value);
            return true;
        case ptQword:
            *static_cast<uint64_t*>(out) = value;
            return true;
    }
    return false;
}

bool IsKnownType(ParmType type) {
    return type == ptByte || type == ptWord || type == ptQword;
}

// The low bits of a status byte that, all set, say that it records no error.
constexpr uint8_t kNoErrorBits = 0x07;

bool HasLog(int board, int dimm, const spd::ErrorLogLayout& log) {
    for (std::size_t i = 0; i < std::size(spd::kLogSignature); ++i)
        if (ReadSpdByte(board, dimm, log.signature + static_cast<int>(i)) != spd::kLogSignature[i]) return false;
    return true;
}

constexpr int kBytesPerLine = 16, kBytesPerGroup = 4;
constexpr char kDumpSeparator[] = "________________";

// The bytes in hexadecimal, then as characters, each in groups of four.
std::string DumpText(const unsigned char* data, int count) {
    std::string hex, text;
    for (int i = 0; i < count; ++i) {
        hex += strprintf("%02X ", static_cast<unsigned int>(data[i]));
        text += strprintf("%2c ", ToChar(static_cast<char>(data[i])));
        if ((i + 1) % kBytesPerGroup == 0 || i + 1 == count) {
            hex += "  ";
            text += "  ";
        }
    }
    return hex + kDumpSeparator + text;
}

std::string DeviceLocatorName(std::string_view locator) {
    // A connector (J12) is not a DIMM socket.
    if (locator.empty() || ascii::ToUpper(locator.front()) == 'J') return "";
    const std::size_t last = locator.find_last_of(ascii::kDigits);
    if (last == std::string_view::npos) return "";
    std::string name = Translate("DIMM") + " ";
    if (last > 0 && ascii::IsDigit(locator[last - 1])) name += locator[last - 1];
    name += locator[last];
    if (last + 1 < locator.size() && ascii::IsLetter(locator[last + 1])) name += locator[last + 1];
    return name;
}

// The memory test errors by code, 0 standing for every code beyond the table.
enum TestErrorCode : unsigned short { kCompareMismatch = 1, kErrorCorrection = 2 };
constexpr const char* kTestErrorTitles[] = {"End of memory errors", "Memory compare mismatch", "Error correction code",
                                            "Driver not loaded",    "Memory allocation",       "Invalid parameters"};

// Made-up figures, so that a host can see how each error reads.
std::string SampleDescription(unsigned short code) {
    if (code == kCompareMismatch)
        return strprintf("%s: 0x%p, %s: 0x%08lX, %s: 0x%08lX", Translate("Failed address").c_str(),
                         reinterpret_cast<void*>(0x734C4B8), Translate("Expected").c_str(), 0x55555555UL,
                         Translate("Actual").c_str(), 0x55555557UL);
    if (code == kErrorCorrection)
        return strprintf("%s: %d, %s: %d", Translate("Bank").c_str(), 1, Translate("Module").c_str(), 2);
    return "";
}

// The caption, its words wrapped onto indented lines within the field, then a dot leader whose
// dots stand on the odd columns, so that the dots of a column of captions line up.
std::string DottedCaption(std::string_view text, unsigned short width) {
    constexpr std::size_t kMostText = 200;
    constexpr std::size_t kContinuationIndent = 2;
    if (text.empty()) return "";
    const long limit = static_cast<long>(width) - 1;
    const std::size_t indent = std::min(text.find_first_not_of(' '), text.size());
    std::string dotted;
    long column = 0;
    for (std::size_t p = 0; p < text.size() && dotted.size() < kMostText;) {
        const std::size_t start = std::min(text.find_first_not_of(' ', p), text.size());
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (column + static_cast<long>(end - p) < limit) {
            dotted.append(text.substr(p, end - p));
            column += static_cast<long>(end - p);
        } else if (start < end) {  // blanks at the end that do not fit are dropped
            dotted += '\n';
            dotted.append(kContinuationIndent + indent, ' ');
            dotted.append(text.substr(start, end - start));
            column = static_cast<long>(kContinuationIndent + indent + (end - start));
        }
        p = end;
    }
    dotted += ' ';
    ++column;
    if (column >= width) dotted += '.';
    for (; column < width; ++column) dotted += column % 2 != 0 ? '.' : ' ';
    return dotted + "  ";
}

}  // namespace

int ParseParmValue(const char* text, ParmType type, void* out) {
    const NumberText number = SplitSuffix(text != nullptr ? text : "");
    if (number.hexadecimal) {
        const std::optional<uint64_t> value = ParseHex(number.digits);
        if (!value) return kInvalidText;
        StoreWidth(type, *value, out);
        return kDone;
    }
    if (number.digits.empty() && IsKnownType(type)) return kInvalidText;
    const int64_t value = ParseDecimal(number.digits);
    // A byte is too small for any multiple, so its suffix is ignored.
    const uint64_t multiplier = type == ptByte ? 1 : PowerOf1024(number.power);
    StoreWidth(type, static_cast<uint64_t>(value) * multiplier, out);
    return kDone;
}

int ParseParmValueK(const char* text, unsigned long long* kilobytes) {
    // Bytes without a suffix and hexadecimal; with one, the suffix counts from kilobytes.
    constexpr std::size_t kMostByteDigits = 9;
    const std::string_view whole = text != nullptr ? text : "";
    const NumberText number = SplitSuffix(whole);
    const auto store = [&](uint64_t value) {
        if (kilobytes != nullptr) *kilobytes = value;
    };
    if (number.hexadecimal) {
        const std::optional<uint64_t> bytes = ParseHex(number.digits);
        if (!bytes) return kInvalidText;
        store(*bytes / 1024);
        return kDone;
    }
    if (whole.size() > 1 && number.power == 0) {
        if (whole.size() > kMostByteDigits) {
            store(0);
            return kInvalidText;
        }
        store(static_cast<uint64_t>(ParseDecimal(whole) / 1024));
        return kDone;
    }
    if (number.digits.empty()) return kInvalidText;
    store(static_cast<uint64_t>(ParseDecimal(number.digits)) * PowerOf1024(number.power - 1));
    return kDone;
}

std::string CreateParmValueK(unsigned long kilobytes) {
    if (kilobytes == 0) return "0";
    // The largest unit that holds the size whole; K always does.
    const auto suffix = std::ranges::find_if(
        kSizeSuffixes, [&](const SizeSuffix& each) { return kilobytes % PowerOf1024(each.power - 1) == 0; });
    return strprintf("%lu%c", kilobytes / PowerOf1024(suffix->power - 1), suffix->letter);
}

std::optional<uint8_t> ReadSpdByte(int board, int dimm, int offset) {
    _SPDTLQVALUE request{0, static_cast<uint8_t>(offset), static_cast<uint8_t>(dimm), static_cast<uint8_t>(board)};
    if (dvmReadSingleSPDValue(&request) == 0) return std::nullopt;
    return request.value;
}

bool ErrorMatchesSpdInfo(int board, int dimm) {
    for (const spd::ErrorLogLayout& log : {spd::kDdr2Log, spd::kFullyBufferedLog}) {
        if (!HasLog(board, dimm, log)) continue;
        const std::optional<uint8_t> singleBit = ReadSpdByte(board, dimm, log.singleBitStatus);
        const std::optional<uint8_t> multiBit = ReadSpdByte(board, dimm, log.multiBitStatus);
        // A status that could not be read clears nothing: only a log read whole sets the error aside.
        if (!singleBit || !multiBit) return true;
        return SpdStatusRecordsError(*singleBit) || SpdStatusRecordsError(*multiBit);
    }
    // Without a log nothing says the error is not the DIMM's.
    return true;
}

bool SpdStatusRecordsError(uint8_t status) {
    return status != 0 && (status & kNoErrorBits) != kNoErrorBits;
}

void BinToXml(XmlObject& xml, unsigned char* data, int length) {
    xml.SetTag(xmldef::structure);
    xml.SetAttribute(xmldef::techDetail, "1");
    if (data == nullptr) return;
    for (int offset = 0; offset < length; offset += kBytesPerLine)
        BinLineToXml(xml, data + offset, static_cast<unsigned short>(offset), std::min(length - offset, kBytesPerLine));
}

void BinLineToXml(XmlObject& xml, unsigned char* data, unsigned short start, int count) {
    if (data == nullptr || count < 1) return;
    count = std::min(count, kBytesPerLine);
    const std::string label =
        strprintf("%04X - %04X", static_cast<unsigned int>(start), static_cast<unsigned int>(start + count - 1));
    XmlObject line;
    line.SetTag(xmldef::property);
    line.SetAttribute(xmldef::name, label);
    line.SetAttribute(xmldef::caption, label);
    line.SetAttribute(xmldef::hexData, "1");
    line.SetAttribute(xmldef::value, DumpText(data, count));
    xml.AddObject(line);
}

char ToChar(char c) {
    return ascii::IsLetter(c) || ascii::IsDigit(c) || c == '-' || c == ' ' ? c : '.';
}

void GetDeviceLocator(const char* locator, char* out) {
    if (out == nullptr) return;
    const std::string name = DeviceLocatorName(locator != nullptr ? locator : "");
    std::memcpy(out, name.c_str(), name.size() + 1);
}

void CreateTestError(unsigned short code) {
    const char* title = code < std::size(kTestErrorTitles) ? kTestErrorTitles[code] : kTestErrorTitles[0];
    throw KelError(title, SampleDescription(code), "");
}

void AddDots(char* text, char* out, unsigned short width) {
    if (out == nullptr) return;
    std::memset(out, 0, width);
    const std::string dotted = DottedCaption(text != nullptr ? text : "", width);
    std::memcpy(out, dotted.c_str(), dotted.size() + 1);
}
