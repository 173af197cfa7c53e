/*
 * Derives memory and cache sizes from sysfs and procfs text. The root is joined to the relative
 * paths as it stands, so "/" works only with its slash. ReadKernelMemoryFacts prefers the online
 * memory blocks, falls back to MemTotal, and looks up the largest cache independently of both.
 * ReadFreeMemory caps MemFree by what the cgroups leave. The helpers turn missing or unparsable
 * text into an empty optional or a skipped entry.
 */
#include "host/machine/linux/kernel_memory.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <string_view>
#include <vector>

#include "host/machine/files.h"
#include "host/machine/linux/memory_cgroups.h"

namespace host {

namespace {

constexpr const char* kMemoryBlocks = "sys/devices/system/memory";
constexpr std::string_view kBlockPrefix = "memory";
constexpr const char* kMeminfo = "proc/meminfo";
constexpr const char* kCpu0Caches = "sys/devices/system/cpu/cpu0/cache";

constexpr size_t kMeminfoMaxBytes = 64 << 10;

template <class T>
std::optional<T> ParseNumber(std::string_view text, int base) {
    // from_chars skips no leading blanks and stops at the first character that is not a digit, so
    // "123 kB" gives 123; a number too large for T gives nullopt.
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end == text.data()) return std::nullopt;
    return value;
}

struct OnlineMemory {
    uint64_t bytes;
    uint64_t end;
};

/// The memory blocks that are online: block_size_bytes times their count is what the kernel
/// manages, and no more; block N starts N blocks from address 0, so the highest ends the memory.
std::optional<OnlineMemory> OnlineBlocks(const std::string& root) {
    const std::string directory = root + kMemoryBlocks;
    const std::optional<std::string> sizeText = ReadFirstLine(directory + "/block_size_bytes");
    if (!sizeText) return std::nullopt;
    const std::optional<uint64_t> blockBytes = ParseNumber<uint64_t>(*sizeText, 16);  // hexadecimal, no prefix
    if (!blockBytes || *blockBytes == 0) return std::nullopt;

    uint64_t online = 0, blocksBelowEnd = 0;
    std::error_code error;
    // With the error_code, a missing directory does not throw: the loop runs zero times and the
    // check after it returns nullopt.
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        if (!IsNumberedEntry(name, kBlockPrefix)) continue;
        // An empty optional also differs from "1", so a block whose state cannot be read is not
        // counted.
        if (ReadFirstLine(entry.path().string() + "/online") != "1") continue;
        ++online;
        const uint64_t block =
            ParseNumber<uint64_t>(std::string_view(name).substr(kBlockPrefix.size()), 10).value_or(0);
        blocksBelowEnd = std::max(blocksBelowEnd, block + 1);
    }
    if (error || online == 0) return std::nullopt;
    // With blocks of 0x8000000 bytes (128 MiB) and blocks 0, 1 and 4 online, this gives 3 * 128 =
    // 384 MiB of memory that ends at 5 * 128 = 640 MiB.
    return OnlineMemory{online * *blockBytes, blocksBelowEnd * *blockBytes};
}

/// A figure of proc/meminfo, "KEY:   N kB", in bytes.
std::optional<uint64_t> MeminfoBytes(const std::string& root, std::string_view key) {
    const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(root + kMeminfo, kMeminfoMaxBytes);
    if (!bytes) return std::nullopt;
    const std::string text(bytes->begin(), bytes->end());
    const size_t found = text.find(key);
    if (found == std::string::npos) return std::nullopt;
    const size_t number = text.find_first_not_of(" \t", found + key.size());
    if (number == std::string::npos) return std::nullopt;
    const std::optional<uint64_t> kilobytes = ParseNumber<uint64_t>(std::string_view(text).substr(number), 10);
    if (!kilobytes) return std::nullopt;
    return *kilobytes * 1024;
}

/// A cache size as sysfs writes it: a number of KiB with a K suffix (M for MiB is accepted too).
std::optional<uint64_t> CacheKilobytes(const std::string& text) {
    const size_t suffix = text.find_first_not_of("0123456789");
    const std::optional<uint64_t> number = ParseNumber<uint64_t>(std::string_view(text).substr(0, suffix), 10);
    // The suffix is required: "32K" gives 32 and "2M" gives 2048, but "512" gives nullopt.
    if (!number || suffix == std::string::npos) return std::nullopt;
    if (text.substr(suffix) == "K") return *number;
    if (text.substr(suffix) == "M") return *number * 1024;
    return std::nullopt;
}

std::optional<KernelCache> LargestCache(const std::string& root) {
    std::optional<KernelCache> largest;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(root + kCpu0Caches, error)) {
        if (!IsNumberedEntry(entry.path().filename().string(), "index")) continue;
        const std::optional<std::string> sizeText = ReadFirstLine(entry.path().string() + "/size");
        const std::optional<std::string> levelText = ReadFirstLine(entry.path().string() + "/level");
        if (!sizeText || !levelText) continue;
        const uint64_t kilobytes = CacheKilobytes(*sizeText).value_or(0);
        const int level = ParseNumber<int>(*levelText, 10).value_or(0);
        // BuildKernelSmbios stores level - 1 in three bits, so 8 is the highest level that fits.
        // Zero here also stands for text that did not parse.
        if (kilobytes == 0 || level < 1 || level > 8) continue;
        // The strict comparison keeps the first of equally large caches, in whatever order the
        // directory lists them.
        if (!largest || kilobytes > largest->kilobytes) largest = KernelCache{level, kilobytes};
    }
    return largest;
}

}  // namespace

KernelMemoryFacts ReadKernelMemoryFacts(const std::string& root) {
    KernelMemoryFacts facts;
    if (const std::optional<OnlineMemory> online = OnlineBlocks(root)) {
        facts.memoryBytes = online->bytes;
        facts.memoryEnd = online->end;
    } else if (const std::optional<uint64_t> total = MeminfoBytes(root, "MemTotal:"); total && *total > 0) {
        // memoryEnd stays empty on this path, and BuildKernelSmbios then uses memoryBytes as the
        // end.
        facts.memoryBytes = total;
    }
    facts.largestCache = LargestCache(root);
    return facts;
}

uint64_t ReadFreeMemory(const std::string& root) {
    const uint64_t free = MeminfoBytes(root, "MemFree:").value_or(0);
    // When the cgroups give no figure, free is compared with itself and stands; when MemFree
    // cannot be read, the result is 0 whatever they leave.
    return std::min(free, ReadCgroupMemoryLeft(root).value_or(free));
}

}  // namespace host
