// The state file: the whole component, saved when the host lets it go and restored at the next start.
#pragma once

#include <memory>
#include <string>

class TestComponent;

/// The component that the file holds; a file that is no regular file, or that another user's
/// link in a folder that everyone may write to leads to, or one that is short, damaged or holds
/// something else, raises a KelError that names it, and leaves nothing behind.
std::unique_ptr<TestComponent> LoadComponent(const std::string& path);

/// Writes the component to the file. The file is replaced only once its successor is written
/// whole and flushed to the disk, so a failed save or a power cut leaves the last good one; what
/// this user's interrupted saves of the same file left beside it is removed. A link is followed,
/// but not one that another user put in a folder that everyone may write to: the file replaces
/// that link, and such a link to a folder on the way fails the save. Anything but a regular file,
/// such as a FIFO or a device, is refused. A failure raises a KelError that names the file and
/// the system's reason.
void SaveComponent(const TestComponent& component, const std::string& path);
