// The spare-part number list: MemorySpareParts.xml, or its encoded form MemorySpareParts.dat.
// Entries name module kinds by the values of chosen SPD bytes:
//
//   <SparePartDimmDeviceList>
//     <spd>
//       <checkByte offset="2" value="08"/>          offset decimal, value hexadecimal
//       <description>2 GB DDR2 RDIMM</description>
//       <SparePartNumber>...</SparePartNumber>
//       <AssemblyPartNumber0>...</AssemblyPartNumber0>
//       <AssemblyPartNumber1>...</AssemblyPartNumber1>
//     </spd>
//   </SparePartDimmDeviceList>
#pragma once

#include <string>

#include "host/xml.h"

class PartNumberList {
public:
    PartNumberList() = default;
    virtual ~PartNumberList() = default;

    /// Takes the file's document when its root is a spare-part list; otherwise keeps what it had.
    bool Load();
    /// The parsed file from the working directory, the plain form first; an empty element when
    /// neither exists.
    virtual XmlObject LoadMemorySparePartsFile();

    /// Finds the first entry whose compared check bytes all agree with the 256-byte image, and
    /// keeps its texts; without a match the texts stay as they were.
    bool FindPartNumber(const unsigned char* spd);

    std::string GetDescription() const { return mDimmDescription; }
    std::string GetSparePartNumber() const { return mSparePartNumber; }
    std::string GetAssemblyNumber0() const { return mAssemblyPartNumber0; }
    std::string GetAssemblyNumber1() const { return mAssemblyPartNumber1; }

private:
    bool EntryMatches(XmlObject& entry, const unsigned char* spd, bool& ddr3Matching) const;
    void TakeTexts(XmlObject& entry);

    XmlObject mDeviceList;
    bool mPartFound = false;
    std::string mDimmDescription;
    std::string mSparePartNumber;
    std::string mAssemblyPartNumber0;
    std::string mAssemblyPartNumber1;
};
