#include "memory/support/system_v_segments.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace memory_test {

std::vector<SegmentRecord> SystemVSegments() {
    std::ifstream file("/proc/sysvipc/shm");
    std::string line;
    std::getline(file, line);  // the headings: key shmid perms size cpid lpid nattch ...
    std::vector<SegmentRecord> segments;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        SegmentRecord segment{};
        pid_t lastUser = 0;
        fields >> segment.key >> segment.id >> std::oct >> segment.mode >> std::dec >> segment.bytes >>
            segment.creator >> lastUser >> segment.attachments;
        if (fields) segments.push_back(segment);
    }
    return segments;
}

std::vector<SegmentRecord> SegmentsCreatedBy(pid_t process) {
    std::vector<SegmentRecord> segments = SystemVSegments();
    std::erase_if(segments, [process](const SegmentRecord& segment) { return segment.creator != process; });
    return segments;
}

}  // namespace memory_test
