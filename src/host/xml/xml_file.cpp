// Documents in files, plain or in the encoded form that xml.h describes.
#include "host/xml.h"

#include <fcntl.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "host/errors.h"
#include "host/files.h"
#include "host/xml/xml_parse.h"

namespace {

constexpr std::string_view kEncodedSignature = "QXMLENC1";
constexpr char kEncodingKey = 0x5A;
// The lists kept in files run to a few hundred kilobytes; a larger file is none of them.
constexpr std::size_t kLargestDocument = std::size_t{16} << 20;

KelError FileError(const char* title, const std::string& path, const std::string& reason) {
    return KelError(title, path + ": " + reason, "");
}

std::string ReadDocument(const std::string& path) {
    const host::WholeFile file = host::ReadRegularFile(path, kLargestDocument);
    if (!file.bytes)
        throw FileError("Cannot read file", path, file.error != 0 ? std::strerror(file.error) : file.problem);
    return std::string(file.bytes->begin(), file.bytes->end());
}

/// The key is its own inverse.
void ApplyKey(std::string& text) {
    for (char& byte : text) byte ^= kEncodingKey;
}

}  // namespace

void XmlObject::LoadFromFile(const std::string& path, bool encoded, bool, int) {
    std::string text = ReadDocument(path);
    if (encoded) {
        if (!std::string_view(text).starts_with(kEncodedSignature)) {
            throw FileError("Cannot read file", path, "not an encoded XML file");
        }
        text.erase(0, kEncodedSignature.size());
        ApplyKey(text);
    }
    *this = host::ParseXml(text, path);
}

void XmlObject::SaveEncodedFile(const std::string& path, const std::string& text) {
    std::string encoded = text;
    ApplyKey(encoded);
    const host::NamedFile file = host::OpenNamedFile(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (!file) throw FileError("Cannot write file", path, file.problem);
    if (const std::optional<std::string> failure = file.file.Write(std::string(kEncodedSignature) + encoded))
        throw FileError("Cannot write file", path, *failure);
}
