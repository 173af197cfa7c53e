// The device for the whole memory system: its identification, its system configuration, its
// DIMMs and their SPD, and the memory tests that run on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/device.h"
#include "host/hardware.h"
#include "host/xml.h"

class MemDevice;
class PartNumberList;

class TotalMemoryDevice : public Stored<TotalMemoryDevice, Device> {
public:
    /// The name given by xmldef::memory, made unique.
    TotalMemoryDevice();
    explicit TotalMemoryDevice(const std::string& name);

    void ReadAndWrite(ptstream& stream, direction dir, unsigned int version) override;
    const char* GetRealClassName() const override { return "TotalMemoryDevice"; }
    const char* GetClassName() const override;
    void DoID(XmlObject& element, bool catalog) override;

    virtual bool IsTotalMemory() { return true; }

    // What the identification and the tests ask of the device, each open to a derived device.
    /// Every DIMM's decoded SPD into the element, and the DIMM logs. Each DIMM is looked up in a
    /// copy of the identification's spare-part list, which shares what the list has read.
    virtual void GetSPDInfo(XmlObject& xml, const PartNumberList& spareParts);
    /// The same through the SMBus controller, without the logs.
    virtual void GetMCPSPDInfo(XmlObject& xml, const PartNumberList& spareParts);
    virtual int GetDeviceCount();
    virtual int GetSlotOfDimm(int index);
    /// Fills the DIMM record of board card + 1 through the driver, the board controller or IPMI.
    virtual bool GetDimmSPDInfo(int card, int dimm, _RESMEM_DIMM_CONFIG* record, MemDevice* device);
    virtual bool GetDimmSpdIpmi(int card, int dimm, _RESMEM_DIMM_CONFIG* record, MemDevice* device);
    virtual bool GetDimmSpdTamsel(_RESMEM_DIMM_CONFIG* record, MemDevice* device);
    virtual bool GetDimmIPMIDeviceLocatorInfo();
    virtual XmlObject GetSparePartList();
    virtual bool SysConfUseIPMIForDimmSPDCollection();
    virtual XmlObject GetVendorExcludeList();
    virtual std::string GetMachineOrProductId();
    virtual bool IsBoardLockedAndAvailable(unsigned char board);
    virtual void GetSysCfgInfo();
    virtual XmlObject GetSysCfgObject();

    // DIMM inventory, SPD read paths and the system configuration's apparatus.
    bool GetCardAndDimmCnt(int& cards, int& dimms, int& start);
    bool MCPWait(unsigned long statusPort);
    void GetDimmInfo(XmlObject& xml);
    void GetCardsInstalled(XmlObject& xml);
    void GetLedSupport(XmlObject* system);
    void GetZelSupport(XmlObject* system);
    void GetCardsInstalledSupport(XmlObject* system);
    void GetEccMethod(XmlObject* system);
    void GetMCPSupport(XmlObject* system);
    void GetTamselSupport(XmlObject* system);

    // SMBIOS memory facts.
    bool DualChannelInfoAvailable(const std::string& smbios);
    unsigned char GetDualChannelMode(const std::string& smbios);
    void GetMaxCacheSize(const std::string& smbios);
    int DimmCount(const std::string& smbios);
    int DimmSetCount(const std::string& smbios);
    bool InterleaveModeIsEnabled(const std::string& smbios);
    void IsMemTypeDDR2FBD();
    bool Is100Product();
    void GetEnabledMemorySize(XmlObject& xml);

    // Memory protection.
    void GetResilientInfo(XmlObject& device);
    void GetZelConfig(XmlObject& device);
    void GetZelInfo(XmlObject& device);

    void SetEccMemoryFlag(bool flag) { mEccMemory = flag; }

    // What identification finds, and the tests read.
    int mReserved = 0;
    bool mSmallBoardMemory = false;
    bool mDdr2Fbd = false;
    bool mDdr3 = false;
    bool mLedSupport = false;
    bool mZelSupport = false;
    bool mCardsInstalledSupport = false;
    int mMethod = 1;
    bool mTamselPresent = false;
    uint8_t mTamselBus = 0;
    uint8_t mTamselDevice = 0;
    uint8_t mTamselFunction = 0;
    uint32_t mTamselIoBase = 0;
    bool mMcpPresent = false;
    uint8_t mMcpBus = 0;
    uint8_t mMcpDevice = 0;
    uint8_t mMcpFunction = 0;
    uint32_t mMcpIoBase = 0;
    bool mEccSupport = false;
    int mEccMethod = 1;
    int mMemoryLEDmechanism = 0;
    std::vector<bool> mCardOnline;
    std::string mStartAddress;
    std::string mEndAddress;
    std::string mDescription;
    std::string Size;
    std::string SizeK;
    uint32_t mMaxCacheSize = 0;  // bytes
    bool mEccMemory = false;
};
