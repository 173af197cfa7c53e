// The checks of the resilient-memory records through the platform layer, which the online spare
// and RAID tests share: the configuration check and the record comparisons that it and the
// switchover checks make. One buffer serves a step: each record is read before the next call.
#include "memory/private/platform_layer.h"
#include "memory/protection/zel_test.h"

using resmem::Field;
using resmem::RecordBuffer;

namespace {

constexpr char kBeforeConfigurationCheck[] =
    "After clicking OK, the test will verify that the system is configured for this test";
constexpr char kAfterConfigurationCheck[] =
    "Completed verifying that the system is configured for this test. Click OK to continue.";

int Length(const RecordBuffer& buffer) {
    return static_cast<int>(buffer.size());
}

}  // namespace

bool ZelTest::SystemIsConfiguredFor(const ExpectedConfiguration& mode) {
    return BetweenPrompts(kBeforeConfigurationCheck, kAfterConfigurationCheck, [&] {
        RecordBuffer buffer{};
        const _RESMEM_CONFIG* configuration = GetZELResMemConfig(buffer.data(), Length(buffer));
        if (configuration == nullptr) return StoreFailure(kDriverDidNotProcess);
        if (Field(*configuration, mode.modeField) == 0) return StoreFailure(mode.notConfigured);
        if (!ExpectSubsystemStatus(mode.subsystemStatus, buffer)) return false;
        ExpectCartridgeOnline(mode.cartridgeHealth, buffer);
        ExpectDimms(mode.dimms, buffer);
        return true;
    });
}

bool ZelTest::ExpectSubsystemStatus(uint32_t expected, RecordBuffer& buffer) {
    const _RESMEM_STATUS* record = GetZELResMemStatus(buffer.data(), Length(buffer));
    if (record == nullptr) return StoreFailure(kDriverDidNotProcess);
    const uint32_t status = Field(*record, resmem::kSubsystemStatus);
    if (status != expected) SendTestFailedMsgForUnexpectedSubsysStatus(expected, status);
    return true;
}

void ZelTest::ExpectCartridgeOnline(uint32_t health, RecordBuffer& buffer) {
    constexpr uint32_t online = resmem::kCartridgeOnline;
    const _RESMEM_CART_STATUS* record = GetZELResMemCartStatus(kCheckedCartridge, buffer.data(), Length(buffer));
    if (record == nullptr) SendTestFailedMsgForUnableToGetCartStatus(kCheckedCartridge);
    const uint32_t readState = Field(*record, resmem::kCartridgeState);
    if (readState != online) SendTestFailedMsgForUnexpectedCartState(online, readState, kCheckedCartridge);
    const uint32_t readHealth = Field(*record, resmem::kCartridgeHealth);
    if (readHealth != health) SendTestFailedMsgForUnexpectedCartHealth(health, readHealth, kCheckedCartridge);
}

void ZelTest::ExpectDimms(std::span<const ExpectedDimm> dimms, RecordBuffer& buffer) {
    for (const ExpectedDimm& expected : dimms) {
        const _RESMEM_DIMM_STATUS* record =
            GetZELResMemDIMMStatus(expected.dimm, kCheckedCartridge, buffer.data(), Length(buffer));
        if (record == nullptr) SendTestFailedMsgForUnableToGetDIMMStatus(expected.dimm, kCheckedCartridge);
        const uint32_t status = Field(*record, resmem::kDimmStatus);
        if (status != expected.status)
            SendTestFailedMsgForUnexpectedDIMMStatus(expected.status, status, expected.dimm, kCheckedCartridge);
    }
}
