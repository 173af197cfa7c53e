// System V shared-memory segments that live no longer than the process that made them.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

/// Ends one attachment of a segment.
struct DetachSegment {
    void operator()(void* address) const;
};
using Attachment = std::unique_ptr<void, DetachSegment>;

/// Attaches the segment as shmat does; null on failure, with errno set.
Attachment Attach(int id, const void* address, int flags);

/// Attaches the segment at a 2 MiB boundary, where the kernel can map it with huge pages; at any
/// address the kernel picks when no such place can be had.
Attachment AttachAtHugePageBoundary(int id, size_t bytes);

/// A segment already marked for removal, kept alive by an attachment that nothing touches: the
/// kernel frees it when that attachment ends, with Close or with the process, however it ends.
struct HeldSegment {
    /// A new segment of the given size and mode 0600 under the first free key from `key` on;
    /// `key` is left past the one taken. Null with errno set when the system refuses one.
    static std::optional<HeldSegment> Create(key_t& key, size_t bytes);

    int id;
    size_t bytes;
    Attachment hold;
    /// Whether its pages have been given to it: a new segment takes no memory until they are.
    bool populated = false;
};

/// How many more segments the system allows: its limit (shmmni) less those that exist.
uint64_t SegmentsAvailable();
