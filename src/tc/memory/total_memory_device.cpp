// The total memory device: its construction, stored form and registration.
#include "memory/total_memory_device.h"

#include "host/text.h"
#include "memory/memxml.h"

TotalMemoryDevice::TotalMemoryDevice() : TotalMemoryDevice(xmldef::memory) {}

// A non-catalog identification reports this caption; a catalog writes its own.
TotalMemoryDevice::TotalMemoryDevice(const std::string& name) : Stored(name, true) {
    mCaption = Translate("Total memory");
}

// The version is ignored and the base is passed 0, so the layout cannot vary by version.
void TotalMemoryDevice::ReadAndWrite(ptstream& stream, direction dir, unsigned int) {
    Device::ReadAndWrite(stream, dir, 0);
    // One list serves both directions, so its order is the stored layout; moving or dropping a
    // field misreads data stored earlier.
    Transfer(stream, dir, mReserved, mSmallBoardMemory, mDdr2Fbd, mDdr3, mLedSupport, mZelSupport,
             mCardsInstalledSupport, mMethod, mTamselPresent, mTamselBus, mTamselDevice, mTamselFunction, mTamselIoBase,
             mMcpPresent, mMcpBus, mMcpDevice, mMcpFunction, mMcpIoBase, mEccSupport, mEccMethod, mMemoryLEDmechanism,
             mCardOnline, mStartAddress, mEndAddress, mDescription, Size, SizeK, mMaxCacheSize, mEccMemory);
}

// The class that the identification names, which is not the stored one.
const char* TotalMemoryDevice::GetClassName() const {
    return memxml::memoryDevice;
}

// Only GetSysCfgInfo reads through this virtual; the IPMI SPD lookups call dvmGetSysConfXml
// directly, so an override does not reach them.
XmlObject TotalMemoryDevice::GetSysCfgObject() {
    return dvmGetSysConfXml();
}

ClassRegistrar<TotalMemoryDevice> TotalMemoryDeviceClassRegistrar;
