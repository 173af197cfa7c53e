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

#include <memory>
#include <string>

#include "host/xml.h"

class PartNumberList {
public:
    PartNumberList() = default;
    virtual ~PartNumberList() = default;
    /// A copy shares the list's document, read or not yet, and keeps texts of its own: an
    /// identification looks each module up in a copy of one list, which reads the file once.
    PartNumberList(const PartNumberList&) = default;
    PartNumberList& operator=(const PartNumberList&) = default;

    /// Reads the file, unless this list or one that shares its document has read it, and takes
    /// the document when its root is a spare-part list; true when the list holds one.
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
    bool EntryMatches(const XmlObject& entry, const unsigned char* spd, bool& ddr3Matching) const;
    void TakeTexts(const XmlObject& entry);

    /// The file as the first of the lists that share it read it.
    struct Document {
        bool read = false;
        XmlObject deviceList;  // empty unless the file is a spare-part list
    };

    std::shared_ptr<Document> mDocument = std::make_shared<Document>();
    bool mPartFound = false;
    std::string mDimmDescription;
    std::string mSparePartNumber;
    std::string mAssemblyPartNumber0;
    std::string mAssemblyPartNumber1;
};
