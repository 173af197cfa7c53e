// SMBIOS decoding of raw tables. The first byte gives the entry point's length, the bytes after
// it are the entry point and then the table.
#include <cstdint>
#include <string>

#include "host/errors.h"
#include "host/smbios/smbios.h"
#include "host/xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t entryLength = std::min<size_t>(data[0], size - 1);
    host::SmbiosTables tables;
    tables.entryPoint.assign(data + 1, data + 1 + entryLength);
    tables.table.assign(data + 1 + entryLength, data + size);
    for (const bool oem : {false, true}) {
        const std::string document = host::DecodeSmbios(tables, host::SmbiosDecodeOptions{oem});
        // The decoded document is XML that the component parses.
        try {
            (void)XmlObject(document);
        } catch (const KelError&) {
            __builtin_trap();
        }
    }
    return 0;
}
