// The replies that the host has not released yet.
#include "framework/reply_stack.h"

#include <algorithm>

#include "host/text.h"

// Keeps a heap copy of each reply, tagged with the thread that pushed it, so that the returned
// pointer stays valid until its release. Both stacks work alike but share neither entries nor
// lock.
ReplyStack executeXMLCommandResultStack;
ReplyStack setCallbackResultStack;

char* ReplyStack::Push(const std::string& reply) {
    std::unique_ptr<char[]> text(stringdup(reply.c_str()));
    const std::lock_guard lock(mMutex);
    // The pointer survives growth of the vector, which moves the owning pointers but not the
    // characters.
    return mEntries.emplace_back(Entry{std::this_thread::get_id(), std::move(text)}).text.get();
}

void ReplyStack::ReleaseNewest() {
    const std::lock_guard lock(mMutex);
    if (mEntries.empty()) return;
    auto newest = std::find_if(mEntries.rbegin(), mEntries.rend(),
                               [](const Entry& entry) { return entry.owner == std::this_thread::get_id(); });
    if (newest == mEntries.rend()) newest = mEntries.rbegin();
    // A reverse iterator's base lies one element further on; stepping first makes index 1 of three
    // erase index 1, not 2.
    mEntries.erase(std::next(newest).base());
}

std::size_t ReplyStack::Size() const {
    const std::lock_guard lock(mMutex);
    return mEntries.size();
}

bool ReplyStack::Holds(const char* reply) const {
    const std::lock_guard lock(mMutex);
    return std::any_of(mEntries.begin(), mEntries.end(), [&](const Entry& entry) { return entry.text.get() == reply; });
}
