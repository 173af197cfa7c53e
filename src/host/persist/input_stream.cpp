// The object input stream: reads a state file back, trusting none of it.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/persist.h"
#include "host/persist/encoding.h"

using host::kRecordVersion;
using host::ReferenceTag;

namespace {

constexpr int kMaxDepth = 64;

/// What Damaged() raises, told apart from the errors of the classes being read.
class DamagedFile final : public KelError {
public:
    using KelError::KelError;
};

/// Raises the exception being handled as a damaged file: one that already says so as it is,
/// any other error or exception with its text.
[[noreturn]] void RethrowAsDamaged(iptstream& stream) {
    try {
        throw;
    } catch (const DamagedFile&) {
        throw;
    } catch (const KelError& error) {
        stream.Damaged(error.GetTitle() + ": " + error.GetDescription());
    } catch (const std::exception& error) {
        stream.Damaged(error.what());
    }
}

}  // namespace

iptstream::iptstream(const char* file) : mFileName(file != nullptr ? file : "") {
    host::WholeFile read = host::ReadRegularFile(mFileName, kLargestStateFile);
    mBytes = std::move(read.bytes);
    mProblem = std::move(read.problem);
}

iptstream::~iptstream() {
    FreeUnclaimed();
}

void iptstream::close() {
    if (mBytes) mProblem = "the stream is closed";
    mBytes.reset();
}

void iptstream::Damaged(const std::string& what) {
    throw DamagedFile("Damaged state file", mFileName + ": " + what + " at byte " + std::to_string(mPosition), "");
}

std::size_t iptstream::BytesLeft() {
    return mBytes ? mBytes->size() - mPosition : 0;
}

void iptstream::ReadBytes(void* data, std::size_t size) {
    if (!mBytes) Damaged(mProblem);
    if (const std::size_t left = BytesLeft(); size > left)
        Damaged("the file ends early, " + std::to_string(size) + " bytes wanted and " + std::to_string(left) + " left");
    if (size == 0) return;
    std::memcpy(data, mBytes->data() + mPosition, size);
    mPosition += size;
}

std::string iptstream::ReadString() {
    uint32_t length = 0;
    ReadPrimitive(length);
    if (const std::size_t left = BytesLeft(); length > left)
        Damaged("a string of " + std::to_string(length) + " bytes with " + std::to_string(left) + " left");
    std::string text(length, '\0');
    ReadBytes(text.data(), length);
    return text;
}

std::size_t iptstream::ReadCount(std::size_t minimumSize) {
    uint64_t count = 0;
    ReadPrimitive(count);
    if (const std::size_t left = BytesLeft(); count > left / std::max<std::size_t>(minimumSize, 1))
        Damaged("a count of " + std::to_string(count) + " with " + std::to_string(left) + " bytes left");
    return count;
}

iptstream& iptstream::operator>>(bool& value) {
    unsigned char byte = 0;
    ReadPrimitive(byte);
    value = byte != 0;
    return *this;
}

iptstream& iptstream::operator>>(Persistent& object) {
    object.ReadAndWrite(*this, load, kRecordVersion);
    return *this;
}

// An owning field takes only a new object, so that no object can have two owners; a
// non-owning one only an object read before it, which some other field owns.
Persistent* iptstream::ReadObject(bool owned) {
    ReferenceTag tag{};
    ReadPrimitive(tag);
    switch (tag) {
        case ReferenceTag::null:
            return nullptr;
        case ReferenceTag::newObject:
            break;
        case ReferenceTag::backReference: {
            if (owned) Damaged("a reference to an object read before, where a new object must stand");
            uint32_t index = 0;
            ReadPrimitive(index);
            if (index >= mRead.size())
                Damaged("a reference to object " + std::to_string(index) + " of " + std::to_string(mRead.size()));
            return mRead[index].object;
        }
        default:
            Damaged("the unknown reference tag " + std::to_string(static_cast<unsigned int>(tag)));
    }
    if (!owned) Damaged("a new object, where only a reference to one read before may stand");

    const std::string className = ReadString();
    std::unique_ptr<Persistent> object(PersistentClassRegistry::Create(className));
    if (object == nullptr) Damaged("an object of the unknown class \"" + className + "\"");
    // Entered before its fields are read, so that they may refer back to it; it stays
    // unclaimed, and so is the stream's to free, until its owning field takes it.
    mRead.push_back({object.get(), false});
    Persistent* const created = object.release();
    // Real files nest a few levels; a bound keeps a crafted one from exhausting the stack.
    if (++mDepth > kMaxDepth) Damaged("objects nested more than " + std::to_string(kMaxDepth) + " deep");
    *this >> *created;
    --mDepth;
    return created;
}

Persistent* iptstream::ReadRootObject() {
    // A file that is not there to read is no damaged file.
    if (!mBytes) throw KelError("State file not read", mFileName + ": " + mProblem, "");
    try {
        Persistent* const root = ReadObject(true);
        if (const std::size_t left = BytesLeft(); left != 0)
            Damaged(std::to_string(left) + " bytes after the stored object");
        return root;
    } catch (...) {
        FreeUnclaimed();
        RethrowAsDamaged(*this);
    }
}

// Searched from the newest: an object is claimed as soon as its own record has been read.
void iptstream::Claim(const Persistent* object) {
    SetClaimed(object, true);
}

void iptstream::Disown(const Persistent* object) {
    SetClaimed(object, false);
}

void iptstream::SetClaimed(const Persistent* object, bool claimed) {
    const auto entry =
        std::find_if(mRead.rbegin(), mRead.rend(), [object](const Entry& read) { return read.object == object; });
    if (entry != mRead.rend()) entry->claimed = claimed;
}

// An unclaimed object is held by no field, so each one freed frees what it owns and nothing twice.
void iptstream::FreeUnclaimed() {
    for (auto entry = mRead.rbegin(); entry != mRead.rend(); ++entry)
        if (!entry->claimed) delete entry->object;
    mRead.clear();
}

iptstream& operator>>(iptstream& stream, std::vector<bool>& flags) {
    for (std::size_t n = stream.ReadCount(); n > 0; --n) {
        bool flag = false;
        stream >> flag;
        flags.push_back(flag);
    }
    return stream;
}
