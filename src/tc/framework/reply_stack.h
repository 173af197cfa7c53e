// The replies that the host has not released yet.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/// Keeps each reply until the host releases it. Hosts release the newest reply first; with calls
/// from several threads, each thread releases its own newest, so that one thread never frees a
/// reply that another is still reading.
class ReplyStack {
public:
    ReplyStack() = default;
    ReplyStack(const ReplyStack&) = delete;
    ReplyStack& operator=(const ReplyStack&) = delete;

    /// Keeps a copy of the reply, for the calling thread, and returns it.
    char* Push(const std::string& reply);
    /// Releases the calling thread's newest reply, or the newest of all when it has none.
    void ReleaseNewest();

    std::size_t Size() const;
    bool Holds(const char* reply) const;

private:
    struct Entry {
        std::thread::id owner;
        std::unique_ptr<char[]> text;
    };

    mutable std::mutex mMutex;
    std::vector<Entry> mEntries;
};

extern ReplyStack executeXMLCommandResultStack;
extern ReplyStack setCallbackResultStack;
