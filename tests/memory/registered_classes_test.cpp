// Every stored class of the component is registered under its name and comes back from a state
// file as an object of that class.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/persist.h"
#include "support/memory_machine.h"

namespace {

// Names must match the registered ones exactly, since objects are created from these strings. A
// class left out of the list is not checked.
constexpr const char* kStoredClasses[] = {
    "Interface",
    "SearchDevice",
    "BooleanParameter",
    "EnumOption",
    "EnumerationParameter",
    "ParameterList",
    "TotalMemoryDevice",
    "MemoryTestComponent",
    "MemDevice",
    "MemoryTestFramework",
    "VirtualAllocator",
    "LinuxUserSpaceAllocator",
    "AddressAlgorithm",
    "MarchAlgorithm",
    "NoiseAlgorithm",
    "RandomAddressAlgorithm",
    "SequentialReadAlgorithm",
    "WalkAlgorithm",
    "ZelTest",
    "ZelMirrorTest",
    "ZelOlsTest",
    "ZelRaidTest",
    "EccTest",
    "BitErrorTest",
    "MemBistTest",
    "SetDimmSPDInfoTest",
    "SetDimmSPDInfoTestIpmi",
    "DimmTemperatureTest",
};

TEST(RegisteredClasses, EachComesBackFromAStateFileAsItsOwnClass) {
    const memory_test::WorkingDirectory directory;
    const std::string path = (directory / "state.bin").string();
    for (const char* name : kStoredClasses) {
        // Created from the name alone, so a class whose registration is not linked in yields null
        // here.
        const std::unique_ptr<Persistent> object(PersistentClassRegistry::Create(name));
        ASSERT_NE(object, nullptr) << name << " is not registered";
        EXPECT_STREQ(object->GetRealClassName(), name);
        {
            optstream out(path.c_str());
            out << object.get();
            // The stream is closed before the same path is opened for reading, so that the whole
            // object is in the file.
            out.close();
        }
        iptstream in(path.c_str());
        // Read through the base type, so the class of the result is decided by what the file says
        // and not by this call. The name check below would otherwise prove nothing.
        const std::unique_ptr<Persistent> restored = in.ReadRoot<Persistent>();
        ASSERT_NE(restored, nullptr) << name;
        EXPECT_STREQ(restored->GetRealClassName(), name);
    }
}

}  // namespace
