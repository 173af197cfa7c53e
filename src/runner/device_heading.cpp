#include "device_heading.h"

#include <charconv>

#include "host/text.h"

namespace {

constexpr unsigned long long kMegabytesPerGibibyte = 1024;

/// The value's leading number of megabytes in gibibytes, as " (16 GiB)"; empty when the value
/// does not begin with a number of at least one gibibyte.
std::string InGibibytes(const std::string& value) {
    unsigned long long megabytes = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), megabytes);
    if (error != std::errc() || end == value.data() || megabytes < kMegabytesPerGibibyte) return "";
    if (megabytes % kMegabytesPerGibibyte == 0) return strprintf(" (%llu GiB)", megabytes / kMegabytesPerGibibyte);
    return strprintf(" (%.1f GiB)", static_cast<double>(megabytes) / kMegabytesPerGibibyte);
}

}  // namespace

std::string DeviceHeading(const XmlObject& device) {
    std::string heading = device.GetAttributeValue(xmldef::caption, "");
    const std::string value = device.GetAttributeValue(xmldef::value, "");
    if (!value.empty()) heading += ": " + value + InGibibytes(value);
    return heading + ", device " + device.GetAttributeValue(xmldef::name, "");
}
