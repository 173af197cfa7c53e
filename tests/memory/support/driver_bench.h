// A bench for the memory test driver: a machine with an ECC threshold, the firmware's counts of
// memory errors and a host bridge that can log an ECC error; an allocator that hands out heap
// chunks and an algorithm that does what the case says, each reporting to the case what it saw;
// and a total memory device in a memory component, whose progress events the bench collects.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/machine/machine.h"
#include "host/names.h"
#include "host/xml.h"
#include "memory/mem_device.h"
#include "memory/memory_test_component.h"
#include "memory/private/allocator.h"
#include "memory/private/memory_test_framework.h"
#include "memory/private/test_algorithm.h"
#include "memory/support/component_run.h"
#include "memory/support/memory_machine.h"
#include "memory/total_memory_device.h"

namespace driver_bench {

constexpr uint64_t kMiB = uint64_t{1} << 20;

class Machine : public memory_test::MemoryMachine {
public:
    using MemoryMachine::MemoryMachine;

    uint64_t PhysicalAddress(const void* address) override {
        return physical.value_or(reinterpret_cast<uintptr_t>(address));
    }
    std::optional<std::vector<MemoryErrorCount>> MemoryErrorCounts() override { return errorCounts; }
    std::optional<unsigned int> EccThreshold() override { return threshold; }
    void SetEccThreshold(unsigned int value) override { thresholdWrites.push_back(value); }

    // Only the host bridge is there; every other function reads all ones.
    uint32_t ReadPciConfig(int bus, int device, int function, int offset, int width) override {
        if (bus != 0 || device != 0 || function != 0)
            return host::Machine::ReadPciConfig(bus, device, function, offset, width);
        uint32_t value = 0;
        for (int byte = width - 1; byte >= 0; --byte) value = value << 8 | hostBridge[offset + byte];
        return value;
    }
    // The error status clears the bits written to it, as the hardware's does.
    void WritePciConfig(int bus, int device, int function, int offset, int width, uint32_t value) override {
        if (bus != 0 || device != 0 || function != 0) return;
        for (int byte = 0; byte < width; ++byte)
            hostBridge[offset + byte] &= static_cast<uint8_t>(~(value >> 8 * byte));
    }

    /// An 82875 host bridge that logged a corrected error in the page at address.
    void LogEccErrorAt(uint32_t address) {
        InstallHostBridge();
        Set(0xC8, 2, 0x0001);
        Set(0x58, 4, address);
    }

    /// The host bridge is there, and has logged no error.
    void InstallHostBridge() {
        hostBridge.fill(0);
        Set(0x00, 4, 0x25788086);
    }

    void ForgetEccLog() { hostBridge = AbsentFunction(); }

    /// Each wait takes no time, and does what the case says.
    void Sleep(unsigned int) override {
        if (onSleep) onSleep();
    }

    /// The physical address of every tested word; its virtual address when unset.
    std::optional<uint64_t> physical;
    /// The firmware's counts of memory errors: by default it keeps them, and has counted none.
    std::optional<std::vector<MemoryErrorCount>> errorCounts = std::vector<MemoryErrorCount>{};
    std::optional<unsigned int> threshold = 7;
    std::vector<unsigned int> thresholdWrites;
    std::function<void()> onSleep;

private:
    void Set(int offset, int width, uint32_t value) {
        for (int byte = 0; byte < width; ++byte) hostBridge[offset + byte] = static_cast<uint8_t>(value >> 8 * byte);
    }

    std::array<uint8_t, 256> hostBridge = AbsentFunction();

    static std::array<uint8_t, 256> AbsentFunction() {
        std::array<uint8_t, 256> registers;
        registers.fill(0xFF);
        return registers;
    }
};

/// What a case has its allocator do, and what the allocator saw.
struct AllocatorScript {
    /// The first chunk, counting from 0, that is refused.
    size_t refuseFrom = std::numeric_limits<size_t>::max();
    /// The end as the system's free memory would lower it.
    std::optional<uint64_t> lowerEndTo;

    int opens = 0;
    int closes = 0;
    int held = 0;  // chunks handed out and not yet given back
    uint64_t openStart = 0, openEnd = 0;
    size_t openChunkSize = 0;
    std::vector<std::pair<uint64_t, size_t>> chunks;  // the address and size asked for of each chunk
};

class HeapAllocator : public Stored<HeapAllocator, Allocator> {
public:
    HeapAllocator() = default;
    explicit HeapAllocator(AllocatorScript& script) : mScript(&script) {}
    /// A copy reports to the same script, and holds no chunk.
    HeapAllocator(const HeapAllocator& other) : Stored(other), mScript(other.mScript) {}
    HeapAllocator& operator=(const HeapAllocator& other) {
        mScript = other.mScript;
        mChunk.reset();
        return *this;
    }

    const char* GetRealClassName() const override { return "HeapAllocator"; }
    void Open(uint64_t& start, uint64_t& end, size_t& chunkSize, uint64_t& count) override {
        ++mScript->opens;
        mScript->openStart = start;
        mScript->openEnd = end;
        mScript->openChunkSize = chunkSize;
        if (mScript->lowerEndTo) end = std::min(end, *mScript->lowerEndTo);
        count = end > start && chunkSize != 0 ? (end - start + chunkSize - 1) / chunkSize : 0;
    }
    void* AllocateChunk(uint64_t address, size_t bytes) override {
        if (mScript->chunks.size() >= mScript->refuseFrom) return nullptr;
        mScript->chunks.emplace_back(address, bytes);
        ++mScript->held;
        mChunk.reset(new std::byte[bytes]);  // left untouched: only a case's algorithm writes to it
        return mChunk.get();
    }
    void DeallocateChunk() override {
        --mScript->held;
        mChunk.reset();
    }
    void Close() override { ++mScript->closes; }

private:
    AllocatorScript* mScript = nullptr;
    std::unique_ptr<std::byte[]> mChunk;
};

/// What a case has its algorithm do with each chunk, and the sizes of those it was given.
struct AlgorithmScript {
    /// Called with the chunk's number, counting from 0; may throw or cancel the test.
    std::function<void(size_t number, std::byte* chunk, size_t bytes)> onChunk;
    /// False: the algorithm only reads, as the read test's does.
    bool comparesData = true;
    std::vector<size_t> sizes;
};

class ScriptedAlgorithm : public Stored<ScriptedAlgorithm, TestAlgorithm> {
public:
    ScriptedAlgorithm() = default;
    explicit ScriptedAlgorithm(AlgorithmScript& script) : mScript(&script) {}

    const char* GetRealClassName() const override { return "ScriptedAlgorithm"; }
    void TestChunk(void* chunk, size_t bytes) override {
        mScript->sizes.push_back(bytes);
        if (mScript->onChunk) mScript->onChunk(mScript->sizes.size() - 1, static_cast<std::byte*>(chunk), bytes);
    }
    bool ComparesData() const override { return mScript == nullptr || mScript->comparesData; }

private:
    AlgorithmScript* mScript = nullptr;
};

/// The outcome of a run as the host reads it from the result.
struct Outcome {
    explicit Outcome(const std::string& result) : result(result) {}

    std::string State() const { return result.GetAttributeValue(xmldef::currentState, ""); }
    std::string Output() const { return Child(xmldef::output).GetContent(); }
    std::string ErrorTitle() const { return Child(xmldef::error).GetAttributeValue(xmldef::key, ""); }
    std::string ErrorText() const { return Child(xmldef::error).GetContent(); }
    std::string ErrorCode() const { return Child(xmldef::error).GetAttributeValue(xmldef::errorCode, ""); }

    XmlObject result;

private:
    XmlObject Child(const std::string& tag) const {
        for (const XmlObject& child : result.Children())
            if (child.GetTag() == tag) return child;
        return XmlObject();
    }
};

class Bench : public testing::Test {
protected:
    Bench() {
        pTestComponent = &component;
        component.SetCallback(&RecordProgress);
        progress().clear();
        device.mStartAddress = "0";
        device.mEndAddress = "64M";
        device.mMaxCacheSize = 4096;
    }
    ~Bench() override {
        test.reset();
        pTestComponent = nullptr;
    }

    MemoryTestFramework& MakeTest(const std::string& name = "addressTest") {
        test = std::make_unique<MemoryTestFramework>(name, "Address test", "Tests the address lines.", &device,
                                                     new HeapAllocator(allocator), new ScriptedAlgorithm(algorithm));
        return *test;
    }
    /// Runs the test, made first when the case has not made one, with one try.
    Outcome Run(const std::string& attributes) {
        if (!test) MakeTest();
        XmlObject command("<runTest retries='0' " + attributes + "/>");
        return Outcome(test->Run(command));
    }

    /// Appends a record whose first range is [start, end) in kilobytes.
    MemDevice& AddRecord(const std::string& bank, const std::string& dimm, uint64_t startK, uint64_t endK) {
        MemDevice& record = memory_test::AppendRecord(component, startK, endK);
        record.bankLocator = bank;
        record.dimmName = dimm;
        return record;
    }

    /// The percent of every progress event sent since the bench was made.
    static std::vector<int>& progress() {
        static std::vector<int> percents;
        return percents;
    }

private:
    static char* RecordProgress(const char* text) {
        const XmlObject event(text);
        if (event.GetTag() == xmldef::diagUpdate)
            progress().push_back(std::stoi(event.GetAttributeValue(xmldef::percentComplete, "-1")));
        return nullptr;
    }

    std::unique_ptr<Machine> mOwned = std::make_unique<Machine>();

protected:
    Machine& machine = *mOwned;

private:
    memory_test::InstalledMachine mInstalled{std::move(mOwned)};
    memory_test::WorkingDirectory mDirectory;

protected:
    MemoryTestComponent component;
    TotalMemoryDevice device{"memory"};
    AllocatorScript allocator;
    AlgorithmScript algorithm;
    std::unique_ptr<MemoryTestFramework> test;
};

}  // namespace driver_bench
