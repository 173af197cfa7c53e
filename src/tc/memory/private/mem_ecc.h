// The chipset ECC decoder: whether the memory controller logged an ECC error, and on which board
// and DIMM.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>

#include "host/hardware.h"

class MemDevice;
class TotalMemoryDevice;

/// The registers of one Opteron node that locate a logged error in its chip selects.
struct errNodeRegs {
    uint32_t dramBase;
    uint32_t dramLimit;
    uint32_t csBase[8];
    uint32_t csMask[8];
    uint32_t nbStatusLow;
    uint32_t nbStatusHigh;
    uint32_t nbAddressLow;   // low 3 bits cleared
    uint32_t nbAddressHigh;  // only the low 8 bits kept
};

/// The DIMM that an Opteron chip select and syndrome point at, and the bits that the syndrome names.
struct failingDimm {
    int dimm;
    std::string_view bits;
};

/// DIMMs per channel of Blackford machines, 3 or 4, by the host's machine id; a machine not listed
/// has 2.
std::map<uint16_t, int>& blackfordMachineDimms();

class MemEcc {
public:
    /// The DIMM of an error that the controller logged but whose DIMM cannot be told.
    static constexpr int kUnknownDimm = ::kUnknownDimm;

    MemEcc(MemDevice** devices, int count, TotalMemoryDevice* device);
    /// A decoder of the same records and device, with fresh results.
    MemEcc(const MemEcc& other);
    MemEcc& operator=(const MemEcc&) = delete;
    virtual ~MemEcc();

    /// True when the controller logged an ECC error; mBoard and mDimm then name its DIMM, in the
    /// numbering of the records' bankNumber and moduleNumber, or mDimm is kUnknownDimm.
    virtual bool IsEccPresent();
    /// True when the machine's memory controller is one of those decoded here; elsewhere
    /// IsEccPresent can see no error. Reads only the controllers' ids, and clears nothing.
    static bool KnowsController();

protected:
    // One decoder per memory controller. Each sets mEccFound, and on an error mBoard and mDimm.
    virtual void IsEccPresent_Intel82875();
    virtual void IsEccPresent_RCC00171166();
    virtual void IsEccPresent_IntelTumwater();
    virtual void IsEccPresent_AmdOpteron();
    virtual void IsEccPresent_IntelAlderwood();
    virtual void IsEccPresent_IntelLindenhurst();
    virtual void IsEccPresent_IntelGreencreek();
    virtual void IsEccPresent_IntelBlackford();
    virtual void IsEccPresent_IntelMukilteo();

    /// Which DIMM of a pair the RCC syndrome's symbol lies in: 0 or 1; false for an unknown syndrome.
    virtual bool GetBankPosition(uint16_t syndrome, int* position) const;
    virtual failingDimm GetOpteronFailingDimm(const errNodeRegs& regs, int chipSelect, unsigned int syndrome) const;
    virtual bool IsOpteronFailingCs(const errNodeRegs& regs, int chipSelect) const;

    /// Names the one module whose address ranges hold the address (kUnknownDimm where several
    /// do, or none); true when a module holds it.
    bool MatchAddress(uint64_t kilobytes);
    /// Names the decoded board and DIMM; true when a record has them.
    bool MatchLocation(int board, int dimm);

    MemDevice** mMemDevices;
    int mMemDeviceCount;
    TotalMemoryDevice* mTotalMemoryDevice;  // its mEccMethod selects the decoding of some controllers

public:
    int mBoard = 0;
    int mDimm = 1;

protected:
    uint32_t mControllerId = 0;  // device id in the high 16 bits, vendor id in the low 16
    bool mEccFound = false;
    uint32_t mErrorAddress = 0;
    uint32_t mSyndrome = 0;
    uint8_t mChipSelectBit = 0;  // Opteron: the failing chip select's low bit, 99 when none was found

private:
    struct Controllers;  // the memory controllers looked for, where each answers, with its decoder
};
