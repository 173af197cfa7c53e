// Object streams: the binary state file.
//
// Primitives are stored as their raw little-endian bytes; containers as an 8-byte count followed
// by the elements. The stream core encodes the rest:
//   string      4-byte length, then the bytes
//   reference   1 byte: 0 null, 1 a new object (class name as a string, then its fields),
//               2 an object already in the stream (4-byte index in order of first appearance)
//
// A new object belongs to the field that it is read into; a field that only refers to an object
// owned elsewhere reads with Reference(), which takes nothing but an object already read. Reading
// checks every length against what is left of the file and every object against the class the
// field expects; a damaged file raises a KelError that names it, and the objects read so far are
// freed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "host/errors.h"

class ptstream;
class iptstream;
class optstream;

/// 0 reads, any other value writes.
enum direction : int { load = 0, store = 1 };

/// The base of every stored class.
class Persistent {
public:
    Persistent() = default;
    Persistent(const Persistent&) {}
    Persistent& operator=(const Persistent&) { return *this; }
    virtual ~Persistent();

    virtual unsigned int Version() const { return 0; }
    /// Stores the object's fields when dir is non-zero, reads them back otherwise; a subclass
    /// does its base class's part first.
    virtual void ReadAndWrite(ptstream& stream, direction dir, unsigned int version) = 0;
    /// Makes this object a copy of *other when that is of the same class and not this object.
    virtual void CopyFromPointer(const Persistent* other) = 0;
    virtual const char* GetRealClassName() const = 0;
    virtual Persistent* CreateCopy() const = 0;
};

/// Writes a stored class's copy operations once: `class X : public Stored<X, Base>`.
template <class Derived, class Base>
class Stored : public Base {
public:
    using Base::Base;

    Persistent* CreateCopy() const override { return new Derived(self()); }
    void CopyFromPointer(const Persistent* other) override {
        const auto* source = dynamic_cast<const Derived*>(other);
        if (source != nullptr && source != &self()) static_cast<Derived&>(*this) = *source;
    }

private:
    const Derived& self() const { return static_cast<const Derived&>(*this); }
};

class PersistentByProxy;

/// What the class registry keeps of a stored class.
struct ClassRegistration {
    std::string className;
    Persistent* (*factory)();
    PersistentByProxy* (*proxyFactory)();
};

class PersistentClassRegistry {
public:
    static void RegisterPersistentClass(const ClassRegistration& registration);
    /// A new object of the class registered under the name, or null when none is.
    static Persistent* Create(const std::string& className);
};

/// One static instance per stored class registers it when the library is loaded.
template <class T>
class ClassRegistrar {
public:
    ClassRegistrar() {
        const T prototype;
        PersistentClassRegistry::RegisterPersistentClass({prototype.GetRealClassName(), &CreateObject, nullptr});
    }
    static Persistent* CreateObject() { return new T(); }
};

class ptstream {
public:
    virtual ~ptstream();
};

/// A field that refers to an object owned elsewhere in the same stream.
template <class T>
struct ReferenceField {
    T*& pointer;
};
template <class T>
ReferenceField<T> Reference(T*& pointer) {
    return {pointer};
}

class optstream : public ptstream {
public:
    /// Creates the file, or empties it: a regular file, never reached through a symbolic link.
    explicit optstream(const char* file);
    /// Writes through a descriptor that the caller has opened and closes itself; errors name the
    /// file as given.
    optstream(int descriptor, std::string fileName);
    optstream(const optstream&) = delete;
    optstream& operator=(const optstream&) = delete;
    ~optstream() override;

    /// Writes out what is held back and closes a file that the stream opened; raises a KelError
    /// naming the file when anything failed to be written.
    void close();
    const std::string& FileName() const { return mFileName; }

    template <class T>
    void WritePrimitive(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        WriteBytes(&value, sizeof value);
    }
    void WriteBytes(const void* data, std::size_t size);
    void WriteString(const std::string& text);
    void WriteCount(std::size_t count) { WritePrimitive<uint64_t>(count); }

    optstream& operator<<(int value) { return Put(value); }
    optstream& operator<<(unsigned int value) { return Put(value); }
    optstream& operator<<(unsigned short value) { return Put(value); }
    optstream& operator<<(unsigned long value) { return Put(value); }
    optstream& operator<<(unsigned long long value) { return Put(value); }
    optstream& operator<<(unsigned char value) { return Put(value); }
    optstream& operator<<(bool value) { return Put(static_cast<unsigned char>(value ? 1 : 0)); }
    optstream& operator<<(const std::string& text) {
        WriteString(text);
        return *this;
    }
    optstream& operator<<(const Persistent* object);
    optstream& operator<<(const Persistent& object);

private:
    template <class T>
    optstream& Put(T value) {
        WritePrimitive(value);
        return *this;
    }

    void Flush();
    /// Keeps the first failure's reason; nothing more is written after it.
    void Fail(const std::string& reason);
    void Fail(int error);

    std::string mFileName;
    int mDescriptor = -1;
    bool mOwnsDescriptor;
    bool mFailed = false;
    std::string mFailure;  // why the file was not opened, or the first write that failed
    bool mClosed = false;
    std::string mPending;  // written out in large pieces rather than a call for each field
    std::unordered_map<const Persistent*, uint32_t> mWritten;
};

/// A component's state takes a few kilobytes; this leaves room for any that a host keeps, and
/// bounds what a file put in its place costs.
constexpr std::size_t kLargestStateFile = std::size_t{16} << 20;

class iptstream : public ptstream {
public:
    /// Reads the whole file, a regular file of at most kLargestStateFile; neither a file that
    /// cannot be read nor a damaged one is reported before the first read.
    explicit iptstream(const char* file);
    ~iptstream() override;

    void close();
    const std::string& FileName() const { return mFileName; }

    /// Reads the whole file as one object of class T. On any failure the objects read so far
    /// are freed and a KelError names the file.
    template <class T>
    std::unique_ptr<T> ReadRoot() {
        return std::unique_ptr<T>(Checked<T>(ReadRootObject(), true));
    }

    template <class T>
    void ReadPrimitive(T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        ReadBytes(&value, sizeof value);
    }
    void ReadBytes(void* data, std::size_t size);
    std::string ReadString();
    /// A container's element count, refused when the rest of the file cannot hold that many
    /// elements of at least minimumSize bytes.
    std::size_t ReadCount(std::size_t minimumSize = 1);
    std::size_t BytesLeft();
    /// Raises the KelError for a damaged file.
    [[noreturn]] void Damaged(const std::string& what);
    /// Hands an object that its field refused back to the stream, which frees it.
    void Disown(const Persistent* object);

    iptstream& operator>>(int& value) { return Get(value); }
    iptstream& operator>>(unsigned int& value) { return Get(value); }
    iptstream& operator>>(unsigned short& value) { return Get(value); }
    iptstream& operator>>(unsigned long& value) { return Get(value); }
    iptstream& operator>>(unsigned long long& value) { return Get(value); }
    iptstream& operator>>(unsigned char& value) { return Get(value); }
    iptstream& operator>>(bool& value);
    iptstream& operator>>(std::string& text) {
        text = ReadString();
        return *this;
    }
    /// An owning field: null or a new object, which the field now owns.
    iptstream& operator>>(Persistent*& object) { return ReadOwned(object); }
    /// Fills an existing object through its ReadAndWrite.
    iptstream& operator>>(Persistent& object);

    template <class T>
    iptstream& ReadOwned(T*& pointer) {
        pointer = Checked<T>(ReadObject(true), true);
        return *this;
    }
    template <class T>
    iptstream& operator>>(ReferenceField<T> field) {
        field.pointer = Checked<T>(ReadObject(false), false);
        return *this;
    }

private:
    template <class T>
    iptstream& Get(T& value) {
        ReadPrimitive(value);
        return *this;
    }
    template <class T>
    T* Checked(Persistent* object, bool owned) {
        if (object == nullptr) return nullptr;
        if (auto* typed = dynamic_cast<T*>(object)) {
            if (owned) Claim(object);
            return typed;
        }
        Damaged(std::string("an object of class ") + object->GetRealClassName() + " where another was expected");
    }
    Persistent* ReadObject(bool owned);
    Persistent* ReadRootObject();
    void Claim(const Persistent* object);
    void SetClaimed(const Persistent* object, bool claimed);
    void FreeUnclaimed();

    struct Entry {
        Persistent* object;
        bool claimed;
    };
    std::string mFileName;
    std::optional<std::vector<uint8_t>> mBytes;  // the whole file, until it is closed
    std::string mProblem;                        // why there are no bytes
    std::size_t mPosition = 0;
    std::vector<Entry> mRead;
    int mDepth = 0;  // objects being read inside one another
};

// Typed owning readers, for fields declared with their own class.
template <class T, class = std::enable_if_t<std::is_base_of_v<Persistent, T> && !std::is_same_v<T, Persistent>>>
iptstream& operator>>(iptstream& stream, T*& pointer) {
    return stream.ReadOwned(pointer);
}

// Containers.
template <class T>
optstream& operator<<(optstream& stream, const std::vector<T*>& objects) {
    stream.WriteCount(objects.size());
    for (const T* object : objects) stream << static_cast<const Persistent*>(object);
    return stream;
}
template <class T>
iptstream& operator>>(iptstream& stream, std::vector<T*>& objects) {
    for (std::size_t n = stream.ReadCount(); n > 0; --n) {
        T* object = nullptr;
        stream.ReadOwned(object);
        objects.push_back(object);
    }
    return stream;
}

template <class T, class Compare>
optstream& operator<<(optstream& stream, const std::set<T*, Compare>& objects) {
    stream.WriteCount(objects.size());
    for (const T* object : objects) stream << static_cast<const Persistent*>(object);
    return stream;
}
/// Reading inserts each object. A writer never stores two entries with one key, so a second one
/// means a damaged file; it is refused rather than freed, since later references may reach it.
template <class T, class Compare>
iptstream& operator>>(iptstream& stream, std::set<T*, Compare>& objects) {
    for (std::size_t n = stream.ReadCount(); n > 0; --n) {
        T* object = nullptr;
        stream.ReadOwned(object);
        if (object == nullptr) stream.Damaged("a null entry in a set");
        if (!objects.insert(object).second) {
            stream.Disown(object);
            stream.Damaged("two entries with one key in a set");
        }
    }
    return stream;
}

template <class T, class = std::enable_if_t<std::is_base_of_v<Persistent, T>>>
optstream& operator<<(optstream& stream, const std::vector<T>& values) {
    stream.WriteCount(values.size());
    for (const T& value : values) stream << static_cast<const Persistent&>(value);
    return stream;
}
template <class T, class = std::enable_if_t<std::is_base_of_v<Persistent, T>>>
iptstream& operator>>(iptstream& stream, std::vector<T>& values) {
    for (std::size_t n = stream.ReadCount(); n > 0; --n) {
        T value;
        stream >> static_cast<Persistent&>(value);
        values.push_back(std::move(value));
    }
    return stream;
}

optstream& operator<<(optstream& stream, const std::vector<bool>& flags);
iptstream& operator>>(iptstream& stream, std::vector<bool>& flags);

/// Stores or loads each field in turn through the stream operator of its type, so that one list
/// serves both directions.
template <class... Fields>
void Transfer(ptstream& stream, direction dir, Fields&&... fields) {
    if (dir != load) {
        auto& out = static_cast<optstream&>(stream);
        ((WriteField(out, fields)), ...);
    } else {
        auto& in = static_cast<iptstream&>(stream);
        ((in >> fields), ...);
    }
}

template <class T>
void WriteField(optstream& out, const T& field) {
    if constexpr (std::is_pointer_v<T>)
        out << static_cast<const Persistent*>(field);
    else
        out << field;
}
template <class T>
void WriteField(optstream& out, const ReferenceField<T>& field) {
    out << static_cast<const Persistent*>(field.pointer);
}

/// True when the file can be opened for reading; a FIFO or a device is there, and is not opened.
bool FileExists(const std::string& path);
