// The object output stream: writes a state file.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/files.h"
#include "host/persist.h"
#include "host/persist/encoding.h"

using host::kRecordVersion;
using host::ReferenceTag;

namespace {

// What the stream holds back before it writes.
constexpr std::size_t kPieceBytes = std::size_t{64} * 1024;

}  // namespace

optstream::optstream(const char* file) : mFileName(file != nullptr ? file : ""), mOwnsDescriptor(true) {
    host::NamedFile named = host::OpenNamedFile(mFileName, O_WRONLY | O_CREAT | O_TRUNC);
    mDescriptor = named.file.Release();
    mFailure = std::move(named.problem);
}

optstream::optstream(int descriptor, std::string fileName)
    : mFileName(std::move(fileName)), mDescriptor(descriptor), mOwnsDescriptor(false) {}

// A failure has been reported by close() already, or the writer is unwinding from another one.
optstream::~optstream() {
    if (mClosed) return;
    Flush();
    if (mOwnsDescriptor && mDescriptor >= 0) ::close(mDescriptor);
}

void optstream::close() {
    if (std::exchange(mClosed, true)) return;
    if (mDescriptor < 0)
        throw KelError("State file not written", mFileName + ": it cannot be opened for writing: " + mFailure, "");
    Flush();
    // A file system may report a failed write only when the file is closed.
    if (mOwnsDescriptor && ::close(std::exchange(mDescriptor, -1)) != 0) Fail(errno);
    if (mFailed) throw KelError("State file not written", mFileName + ": writing it failed: " + mFailure, "");
}

void optstream::Fail(const std::string& reason) {
    if (std::exchange(mFailed, true)) return;
    mFailure = reason;
}

void optstream::Fail(int error) {
    Fail(std::string(std::strerror(error)));
}

// After the first failure nothing more is written, and close() reports it.
void optstream::Flush() {
    std::string_view rest = mPending;
    while (!mFailed && mDescriptor >= 0 && !rest.empty()) {
        const ssize_t done = write(mDescriptor, rest.data(), rest.size());
        if (done < 0 && errno == EINTR) continue;
        if (done < 0)
            Fail(errno);
        else if (done == 0)
            Fail(EIO);
        else
            rest.remove_prefix(static_cast<std::size_t>(done));
    }
    mPending.clear();
}

void optstream::WriteBytes(const void* data, std::size_t size) {
    mPending.append(static_cast<const char*>(data), size);
    if (mPending.size() >= kPieceBytes) Flush();
}

void optstream::WriteString(const std::string& text) {
    if (text.size() > std::numeric_limits<uint32_t>::max()) {
        Fail("a string of more than 4 GiB");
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
