// Documents in files, plain or in the encoded form that xml.h describes.
#include "host/xml.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "host/errors.h"
#include "host/xml/xml_parse.h"

namespace {

constexpr std::string_view kEncodedSignature = "QXMLENC1";
constexpr char kEncodingKey = 0x5A;

KelError FileError(const char* title, const std::string& path, const std::string& reason) {
    return KelError(title, path + ": " + reason, "");
}

/// The system's reason for the last failure; streams do not always leave one.
std::string SystemReason() {
    return errno != 0 ? std::strerror(errno) : "input or output failed";
}

std::string ReadWholeFile(const std::string& path) {
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) throw FileError("Cannot read file", path, SystemReason());
    std::string contents;
    char buffer[64 * 1024];
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) contents.append(buffer, file.gcount());
    if (file.bad()) throw FileError("Cannot read file", path, SystemReason());
    return contents;
}

/// The key is its own inverse.
void ApplyKey(std::string& text) {
    for (char& byte : text) byte ^= kEncodingKey;
}

}  // namespace

void XmlObject::LoadFromFile(const std::string& path, bool encoded, bool, int) {
    std::string text = ReadWholeFile(path);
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
    errno = 0;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) file << kEncodedSignature << encoded;
    file.close();
    if (!file) throw FileError("Cannot write file", path, SystemReason());
}
