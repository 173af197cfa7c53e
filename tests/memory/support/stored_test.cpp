#include "memory/support/stored_test.h"

#include <cstdint>
#include <fstream>
#include <iterator>

namespace memory_test {

std::string FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string NewObjectHeader(const std::string& className) {
    const auto length = static_cast<uint32_t>(className.size());
    return std::string(1, '\x01') + std::string(reinterpret_cast<const char*>(&length), sizeof length) + className;
}

void WriteWholeAndTestPart(::Test& test, const std::string& whole, const std::string& part) {
    optstream wholeFile(whole.c_str());
    wholeFile << static_cast<const Persistent*>(&test);
    wholeFile.close();
    optstream partFile(part.c_str());
    test.Test::ReadAndWrite(partFile, store, 0);
    partFile.close();
}

std::unique_ptr<TotalMemoryDevice> StoredAndRestored(const TotalMemoryDevice& device, const std::string& file) {
    {
        optstream out(file.c_str());
        out << static_cast<const Persistent*>(&device);
        out.close();
    }
    iptstream in(file.c_str());
    return in.ReadRoot<TotalMemoryDevice>();
}

}  // namespace memory_test
