// The host's access to the machine: firmware tables, configuration space, ports, management
// controller, firmware variables and processors. Every function forwards to the current machine
// (a real Linux machine unless QUENLAR_MACHINE names a description file); what the machine does
// not have answers "absent" (false, 0 or an empty text), never an invented value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class XmlObject;

// The machine itself.
/// An identification begins: a machine description that could not be loaded is read again at
/// the next call that needs it, even where its files look as they were.
void dvmBeginIdentification();

// Modes and drivers: non-zero when the machine is in that mode or has that driver.
int dvmIsFactory();
int dvmIsDiagsCD();
int dvmIsOnline();
int dvmIsSurveyOnly();
bool dvmIsHealthAvailable();
bool dvmIsIpmiAvailable();

// Firmware tables and databases, as XML.
/// The SMBIOS structures: <structure type handle name caption> with <property name caption value
/// raw/> children; large numbers are written in hexadecimal with a trailing H.
std::string dvmGetSmbiosInfo();
/// The device locator of the one memory device that the SMBIOS holds where the firmware lists no
/// memory and the kernel's figures stand in: it stands for the whole memory, not for a module.
inline constexpr char kKernelMemoryLocator[] = "System memory (reported by the kernel, not by the firmware)";
/// The system configuration database.
XmlObject dvmGetSysConfXml();
/// The PCI functions: <structure> elements with the properties vendorId, deviceId (four hex
/// digits), bus, device and function.
std::string dvmGetPCISummary();
/// The resilient-memory driver's properties; empty when there is no driver.
std::string dvmGetResilientMemoryInfo();
/// The system event log: one <structure> per record; raises a KelError when it cannot be read.
std::string dvmSelGetLog(bool);

// Identity.
/// The machine's 16-bit id; raises std::runtime_error when the machine has none.
uint16_t dvmGetMachineId();
/// The machine id as "%X", or the product name when there is no id.
std::string dvmGetMachineOrProductId();
/// The product name; raises std::runtime_error when the machine has none.
std::string dvmGetProductName();

// PCI configuration space. The register is a byte offset; an absent device reads all ones.
uint8_t dvmGetPciConfigBYTE(int bus, int device, int function, int offset);
uint16_t dvmGetPciConfigWORD(int bus, int device, int function, int offset);
uint32_t dvmGetPciConfigDWORD(int bus, int device, int function, int offset);
void dvmSetPciConfigBYTE(int bus, int device, int function, int offset, uint8_t value);
void dvmSetPciConfigWORD(int bus, int device, int function, int offset, uint16_t value);
void dvmSetPciConfigDWORD(int bus, int device, int function, int offset, uint32_t value);

// I/O ports.
uint8_t dvmIoportinb(uint16_t port);
void dvmIoportoutb(uint16_t port, uint8_t value);
uint16_t dvmIoportinw(uint16_t port);
void dvmIoportoutw(uint16_t port, uint16_t value);

// Memory.
/// What GetPhysicalAddressFromVirtual answers where the kernel hides the physical address.
inline constexpr uint64_t kHiddenPhysicalAddress = ~uint64_t{0};
/// What it answers on a simulated machine: the memory under test is this machine's, and lies on
/// none of the modules that the simulated machine describes.
inline constexpr uint64_t kUnplacedPhysicalAddress = ~uint64_t{0} - 1;
/// The physical address behind a virtual one; kHiddenPhysicalAddress when the kernel hides it,
/// kUnplacedPhysicalAddress when the machine's modules do not hold it.
uint64_t GetPhysicalAddressFromVirtual(const void* address);
/// The memory that the process may still take, in bytes: the kernel's free memory, or what the
/// memory limit of the process's cgroup, or of one above it, leaves where that is less (a
/// container's, a service's), since the kernel ends a process that goes past it. A simulated
/// machine answers for the process's own memory, which the pattern tests exercise on it too.
uint64_t dvmGetFreeMemory();

struct dvmMemData {
    unsigned char bytes[537288];
};
/// Fills the record's PAE status; 0 on success.
int GetPaeEnabled(dvmMemData* data);

struct _CORRECTED_MEMORY_INFO {
    int32_t board;
    int32_t dimm;
    unsigned char reserved[56];
};
/// The DIMM of a whole board's count and of an error that no module can be given; a corrected
/// error that nothing places reads it for its board as well.
inline constexpr int32_t kUnknownDimm = 99;
/// True after the firmware corrected a memory error, whose board and DIMM it fills in: the first
/// place among the error counts that counted a corrected error. Where that count's numbers are
/// only its counter's, nothing says which board or module it is, and both read kUnknownDimm.
bool dvmWasMemoryCorrected(_CORRECTED_MEMORY_INFO* info);
/// The memory errors that the firmware or the kernel has counted in one place since its counts
/// began: a module, or a whole board or memory controller, whose count holds its modules' and the
/// errors that it could not place in a module.
struct MemoryErrorCount {
    /// In the firmware's numbering, the board and the DIMM, and kUnknownDimm for the board's own
    /// count. In the counter's numbering, its own numbers for a memory controller and a module on
    /// it, and kControllerCount for the controller's own: they need not be the firmware's, and
    /// only the label can tell which module the count is.
    int32_t board;
    int32_t dimm;
    uint64_t corrected;
    uint64_t uncorrected;
    bool counterNumbering = false;
    /// The counter's label for the module, as it gives it; empty where it gives none.
    std::string label{};
};
/// The DIMM of a memory controller's own count in the counter's numbering.
inline constexpr int32_t kControllerCount = -1;
/// The most characters that a counter keeps of a module's label: the kernel cuts a longer one.
inline constexpr std::size_t kMemoryErrorLabelLength = 31;
/// True where the machine keeps counts of memory errors, which counts then holds, a board's or
/// controller's modules before it; false where it keeps none, and no error it logs can be seen.
bool dvmGetMemoryErrorCounts(std::vector<MemoryErrorCount>& counts);
bool dvmVornGetEccThreshold(unsigned int* threshold);
void dvmVornSetEccThreshold(unsigned int threshold);

// Resilient memory. Each record is filled when the call returns true.
#pragma pack(push, 1)
struct _RESMEM_DIMM_CONFIG {
    uint32_t ulCartID;
    uint32_t ulDimmId;
    uint32_t reserved0;
    uint32_t ulPresent;
    unsigned char reserved1[106];
    uint32_t ulValidSPD;
    unsigned char spd[256];
};
#pragma pack(pop)
static_assert(sizeof(_RESMEM_DIMM_CONFIG) == 382);
static_assert(offsetof(_RESMEM_DIMM_CONFIG, ulValidSPD) == 122);
static_assert(offsetof(_RESMEM_DIMM_CONFIG, spd) == 126);

/// Records whose layout beyond the fields that callers read is the driver's own.
struct _RESMEM_CONFIG {
    unsigned char bytes[1024];
};
struct _RESMEM_STATUS {
    unsigned char bytes[1024];
};
struct _RESMEM_CART_STATUS {
    unsigned char bytes[1024];
};
struct _RESMEM_DIMM_STATUS {
    unsigned char bytes[1024];
};
bool dvmGetZelConfiguration(_RESMEM_CONFIG* record);
bool dvmGetResMemStatus(_RESMEM_STATUS* record);
bool dvmGetResMemCartStatus(_RESMEM_CART_STATUS* record, int cartridge);
bool dvmGetResMemDimmStatus(_RESMEM_DIMM_STATUS* record, int cartridge, int dimm);
bool dvmGetResCardAndDimmCount(int& cards, int& dimms, int& first);
bool dvmGetResDimmConfig(int card, int dimm, _RESMEM_DIMM_CONFIG* record);

// SPD through ROM calls.
struct _SPDTLQVALUE {
    uint8_t value;
    uint8_t offset;
    uint8_t dimm;
    uint8_t board;  // 0 is the system board
};
/// Non-zero when the byte was read into value.
int dvmReadSingleSPDValue(_SPDTLQVALUE* request);
/// Non-zero when value was written.
int dvmPutSPDValue(_SPDTLQVALUE* request);

// IPMI.
#pragma pack(push, 1)
struct IPMI_CMD_REQUEST {
    uint8_t netFn;
    uint8_t command;
    uint8_t* data;
    uint8_t dataLength;
};
struct IPMI_CMD_RESPONSE {
    uint8_t completionCode;
    uint8_t data[1028];
};
#pragma pack(pop)
static_assert(sizeof(IPMI_CMD_REQUEST) == 11);
static_assert(sizeof(IPMI_CMD_RESPONSE) == 1029);
/// Non-zero when the management controller answered with completion code 0.
uint8_t dvmSendRequestIpmi(IPMI_CMD_REQUEST* request, IPMI_CMD_RESPONSE* response);

// Firmware variables. length gives the buffer's size and returns the bytes read or written;
// writing a length of 0 empties the variable.
bool getEv(char* name, char* buffer, int* length);
bool setEv(const char* name, const char* data, int* length);

/// Restarts the machine; raises a KelError when it cannot.
void dvmReboot();

// Processors, by number from 0. A processor mask has a flag for each processor up to the last
// one in it, however many the machine has.
int dvmGetCurrentCPU();
/// Every processor that the process may run on.
std::vector<bool> dvmGetCpuAvailMask();
/// Lets the calling thread run on the mask's processors; raises a KelError titled "Processor
/// Affinity Not Set" when the kernel refuses them.
void dvmSetTaskAffinity(const std::vector<bool>& mask);

// The memory board controller.
class Controller {
public:
    virtual ~Controller();
};

/// Reaches the SPD and sensors behind the memory board's I2C channels. Each operation raises a
/// KelError on failure; a device that does not answer gives the title "No ACK From I2C Device".
class TamselController : public Controller {
public:
    void OpenChannel(int channel);
    void Read(int channel, int address, unsigned char* buffer, unsigned char* offset, int count, int);
    void CloseChannel(int channel);
};

class ControllerORB {
public:
    /// The controller of that name, or null when the machine has none.
    Controller* FindController(const std::string& name);
};
ControllerORB* dvmGetControllerORB();

/// The memory boards' scan chain.
class ScanChainData {
public:
    std::string GetSCPCIDeviceXml();
    /// Bit 0x40 of the low byte is set when board 1 is not available, bit 0x80 for board 2.
    uint16_t parseScanChainDeviceXml(int method);
};
