// A server with more processors than a 64-bit mask holds, whose process may run on the upper
// half of them only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "host/names.h"
#include "memory/support/component_run.h"
#include "memory/support/memory_machine.h"
#include "quenlar/quenlar.h"
#include "support/processor_kernel.h"

namespace {

using memory_test::Execute;
using processor_kernel::Mask;
using processor_kernel::Range;

using Server = processor_kernel::OnProcessors<memory_test::MemoryMachine>;

// The framework gives the test thread every processor back after each try: narrowed to the first
// 64, it would have none left here, and the kernel would refuse.
TEST(LargeServer, PatternTestPassesWhereTheProcessMayRunOnProcessors64To127Only) {
    const memory_test::WorkingDirectory directory;
    memory_test::MemoryTables tables;
    tables.Array(0x1000);
    tables.Mapping(0, 8 * 1024 * 1024, tables.Device({.locator = "DIMM 1"}));
    auto owned = std::make_unique<Server>(128, Range(64, 127), tables.Xml());
    const Server& server = *owned;
    const memory_test::InstalledMachine installed(std::move(owned));

    memory_test::StartComponent();
    Execute("<id/>");
    const memory_test::Outcome outcome(
        Execute("<runTest device='memory0' test='addressTest' endAddress='4M' retries='1'/>"));
    EXPECT_EQ(outcome.state, xmldef::passed) << outcome.errorTitle << ": " << outcome.errorDescription;
    EXPECT_EQ(server.ThreadSet(gettid()), Mask(Range(64, 127)));
    Uninitialize(nullptr);
}

}  // namespace
