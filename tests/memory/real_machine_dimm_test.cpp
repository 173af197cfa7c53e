// A bit flipped on this machine's own memory is blamed on the module that holds it, as the
// firmware's tables (or the kernel's figures) map the machine's physical addresses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "framework/test_component.h"
#include "memory/mem_device.h"
#include "memory/memory_test_component.h"
#include "memory/private/linux_user_space_allocator.h"
#include "memory/private/memory_test_framework.h"
#include "memory/support/component_run.h"
#include "memory/support/flipped_bit.h"
#include "memory/support/memory_machine.h"
#include "memory/total_memory_device.h"
#include "quenlar/quenlar.h"

namespace {

using testing::HasSubstr;

/// What the compare error names for a physical address: the records whose first range holds it.
std::string DimmsHolding(const MemoryTestComponent& component, uint64_t physical) {
    std::string named;
    for (int i = 0; i < component.MemDeviceCount; ++i) {
        const MemDevice& record = *component.pMemDevices[i];
        if (record.startAddr0 * 1024 <= physical && physical < record.endAddr0 * 1024)
            named += record.bankLocator + " - " + record.dimmName;
    }
    return named;
}

TEST(ThisMachine, NamesTheModuleThatHoldsAFlippedBit) {
    if (geteuid() != 0) GTEST_SKIP() << "the kernel shows physical addresses to root only";
    const memory_test::WorkingDirectory directory;
    memory_test::StartComponent();
    memory_test::Execute("<id/>");
    MemoryTestComponent& component = *GetMemoryTestComponent();
    auto& device = dynamic_cast<TotalMemoryDevice&>(**component.BeginDevices());

    auto* algorithm = new FlippedByAnotherProcess;
    MemoryTestFramework test("addressTest", "Address test", "", &device, new LinuxUserSpaceAllocator, algorithm);
    XmlObject command("<runTest endAddress='64M' retries='0'/>");
    const XmlObject result(test.Run(command));
    const XmlObject* error = result.FindFirstMatch("error", "");

    ASSERT_NE(error, nullptr);
    ASSERT_NE(algorithm->physical, ~uint64_t{0});
    const std::string dimm = DimmsHolding(component, algorithm->physical);
    EXPECT_FALSE(dimm.empty()) << "no module's range holds 0x" << std::hex << algorithm->physical;
    EXPECT_THAT(error->GetContent(), HasSubstr(dimm + ", Failed address 0x"));
    std::cout << "[ flipped  ] " << error->GetContent() << "\n";
    Uninitialize(nullptr);
}

}  // namespace
