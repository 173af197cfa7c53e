// The object output stream: writes a state file.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "host/persist.h"
#include "host/persist/encoding.h"

using host::kRecordVersion;
using host::ReferenceTag;

optstream::optstream(const char* file)
    : mFileName(file != nullptr ? file : ""), mFile(mFileName, std::ios::binary | std::ios::out | std::ios::trunc) {}

// A failure has been reported by close() already, or the writer is unwinding from another one.
optstream::~optstream() {
    if (mFile.is_open()) mFile.close();
}

void optstream::close() {
    const bool wasOpen = mFile.is_open();
    if (wasOpen) mFile.close();  // writes out what is still buffered
    if (!mFile.fail()) return;
    const std::string what = wasOpen ? "writing it failed" : "it cannot be opened for writing";
    throw KelError("State file not written", mFileName + ": " + what, "");
}

// After the first failure the file writes nothing more, and close() reports it.
void optstream::WriteBytes(const void* data, std::size_t size) {
    mFile.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void optstream::WriteString(const std::string& text) {
    if (text.size() > std::numeric_limits<uint32_t>::max()) {
        mFile.setstate(std::ios::failbit);
        return;
    }
    WritePrimitive(static_cast<uint32_t>(text.size()));
    WriteBytes(text.data(), text.size());
}

optstream& optstream::operator<<(const Persistent* object) {
    if (object == nullptr) return Put(ReferenceTag::null);
    const auto [entry, first] = mWritten.try_emplace(object, static_cast<uint32_t>(mWritten.size()));
    if (!first) {
        Put(ReferenceTag::backReference);
        return Put(entry->second);
    }
    // Entered before its fields are written, so that a reference to it among them, such as a
    // test's reference to its device, is stored as a back reference.
    Put(ReferenceTag::newObject);
    WriteString(object->GetRealClassName());
    return *this << *object;
}

// Storing leaves the object as it is; ReadAndWrite serves both directions and so is not const.
optstream& optstream::operator<<(const Persistent& object) {
    const_cast<Persistent&>(object).ReadAndWrite(*this, store, kRecordVersion);
    return *this;
}

optstream& operator<<(optstream& stream, const std::vector<bool>& flags) {
    stream.WriteCount(flags.size());
    for (const bool flag : flags) stream << flag;
    return stream;
}
