// Round trips through the host's object streams, over a file that is removed afterwards.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "host/persist.h"

class StreamFile {
public:
    StreamFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quenlar-stream-XXXXXX").string();
        const int descriptor = mkstemp(pattern.data());
        if (descriptor >= 0) ::close(descriptor);
        mPath = pattern;
    }
    StreamFile(const StreamFile&) = delete;
    StreamFile& operator=(const StreamFile&) = delete;
    ~StreamFile() {
        std::error_code ignored;
        std::filesystem::remove(mPath, ignored);
    }

    const char* Path() const { return mPath.c_str(); }
    std::uintmax_t Size() const { return std::filesystem::file_size(mPath); }

    /// Stores the object's fields alone, without a header.
    void Store(const Persistent& object) const {
        optstream out(Path());
        out << object;
        out.close();
    }
    /// Stores the object as the root of the file: class name, then fields.
    void StoreRoot(const Persistent& object) const {
        optstream out(Path());
        out << &object;
        out.close();
    }
    void Load(Persistent& object) const {
        iptstream in(Path());
        in >> object;
        in.close();
    }
    template <class T>
    std::unique_ptr<T> LoadRoot() const {
        iptstream in(Path());
        return in.ReadRoot<T>();
    }

private:
    std::string mPath;
};
