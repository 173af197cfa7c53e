// Requests to the management controller, and its event log, through the kernel's IPMI device.
#include <fcntl.h>
#include <linux/ipmi.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>

#include "host/machine/event_log.h"
#include "host/machine/files.h"
#include "host/machine/linux/linux_machine.h"

namespace host {

namespace {

constexpr const char* kIpmiDevice = "dev/ipmi0";
// Long enough for a controller that is busy with its own sensor scan.
constexpr std::chrono::milliseconds kReplyTimeout{5000};
constexpr size_t kReplyMaxBytes = 1029;  // completion code and the host record's data

/// Waits for the reply to msgid and returns its bytes, completion code first; the device also
/// delivers events to every open file, which are passed over.
std::optional<std::vector<uint8_t>> ReceiveReply(int fd, long msgid) {
    const auto deadline = std::chrono::steady_clock::now() + kReplyTimeout;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return std::nullopt;

        std::vector<uint8_t> reply(kReplyMaxBytes);
        ipmi_addr from{};
        ipmi_recv received{};
        received.addr = reinterpret_cast<unsigned char*>(&from);
        received.addr_len = sizeof from;
        received.msg.data = reply.data();
        received.msg.data_len = static_cast<unsigned short>(reply.size());
        // A reply longer than the buffer comes cut to its size, with EMSGSIZE.
        if (ioctl(fd, IPMICTL_RECEIVE_MSG_TRUNC, &received) != 0 && errno != EMSGSIZE) return std::nullopt;
        if (received.recv_type != IPMI_RESPONSE_RECV_TYPE || received.msgid != msgid) continue;
        if (received.msg.data_len == 0) return std::nullopt;
        reply.resize(std::min<size_t>(received.msg.data_len, reply.size()));
        return reply;
    }
}

}  // namespace

std::optional<IpmiReply> LinuxMachine::SendIpmi(uint8_t netFn, uint8_t command, const std::vector<uint8_t>& data) {
    const FileDescriptor device(Path(kIpmiDevice), O_RDWR);
    if (!device.IsOpen()) return std::nullopt;

    static std::atomic<long> nextMessageId{1};
    ipmi_system_interface_addr controller{};
    controller.addr_type = IPMI_SYSTEM_INTERFACE_ADDR_TYPE;
    controller.channel = IPMI_BMC_CHANNEL;
    std::vector<uint8_t> payload = data;  // the kernel's record points at mutable bytes
    ipmi_req request{};
    request.addr = reinterpret_cast<unsigned char*>(&controller);
    request.addr_len = sizeof controller;
    request.msgid = nextMessageId++;
    request.msg.netfn = netFn;
    request.msg.cmd = command;
    request.msg.data = payload.data();
    request.msg.data_len = static_cast<unsigned short>(payload.size());
    if (ioctl(device.Get(), IPMICTL_SEND_COMMAND, &request) != 0) return std::nullopt;

    std::optional<std::vector<uint8_t>> reply = ReceiveReply(device.Get(), request.msgid);
    if (!reply) return std::nullopt;
    IpmiReply answer;
    answer.completionCode = reply->front();
    answer.data.assign(reply->begin() + 1, reply->end());
    return answer;
}

std::string LinuxMachine::SelXml() {
    // Without the device there is no controller, and so no log.
    if (!IsIpmiAvailable()) return Machine::SelXml();
    return ReadEventLog(*this);
}

}  // namespace host
