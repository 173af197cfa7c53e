// How the memory component's tests check a test's stored form: the files it is written to, the
// mark and name that open it, and a device that owns the test and restores it. Files go to the
// working directory.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/test.h"
#include "host/persist.h"
#include "memory/total_memory_device.h"

namespace memory_test {

/// The file's bytes.
std::string FileBytes(const std::string& path);

/// What opens an object's stored form: a new-object mark and the class name as a string.
std::string NewObjectHeader(const std::string& className);

/// Writes the test whole to one file, and its test part alone to the other.
void WriteWholeAndTestPart(::Test& test, const std::string& whole, const std::string& part);

/// The device written to the file and read back from it.
std::unique_ptr<TotalMemoryDevice> StoredAndRestored(const TotalMemoryDevice& device, const std::string& file);

/// Whether a restored test holds its parameters, or declares them again before it runs.
enum class Parameters { stored, declaredAgain };

/// A device that owns a test of the class restores it as a test of its class that belongs to the
/// restored device and describes itself as the one stored did.
template <class StoredTest>
void ExpectRestoredWithItsDevice(Parameters parameters) {
    TotalMemoryDevice owner("memory");
    owner.AddTest(new StoredTest(&owner));
    const std::unique_ptr<TotalMemoryDevice> restored = StoredAndRestored(owner, "device");
    ASSERT_EQ(restored->Tests().size(), 1u);
    auto* back = dynamic_cast<StoredTest*>(restored->Tests().front());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetDevice(), restored.get());
    if (parameters == Parameters::declaredAgain) back->SetParameters();
    EXPECT_EQ(back->GetXmlString(), owner.Tests().front()->GetXmlString());
}

}  // namespace memory_test
