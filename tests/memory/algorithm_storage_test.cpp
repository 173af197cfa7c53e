// The algorithms as stored classes: registered by name, stored as that name alone, copied as new
// objects of their own class.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "framework/numeric_parameter.h"
#include "host/persist.h"
#include "memory/private/address_algorithm.h"
#include "memory/private/march_algorithm.h"
#include "memory/private/noise_algorithm.h"
#include "memory/private/random_address_algorithm.h"
#include "memory/private/sequential_read_algorithm.h"
#include "memory/private/walk_algorithm.h"
#include "memory/support/memory_machine.h"

namespace {

using memory_test::DynamicType;

// Drives the same table of algorithm classes through the registry, the object streams and copying,
// and checks that each route yields an object of the right class. A row gives the registered name,
// a factory and the number of parameters, so a new algorithm is covered by adding a row. Parameter
// values are not part of what is stored or copied, which the last test shows with the random
// address algorithm's seed.
const struct {
    const char* className;
    std::function<std::unique_ptr<TestAlgorithm>()> make;
    size_t parameters;
} kAlgorithms[] = {
    {"AddressAlgorithm", [] { return std::make_unique<AddressAlgorithm>(); }, 0},
    {"MarchAlgorithm", [] { return std::make_unique<MarchAlgorithm>(); }, 0},
    {"SequentialReadAlgorithm", [] { return std::make_unique<SequentialReadAlgorithm>(); }, 0},
    {"WalkAlgorithm", [] { return std::make_unique<WalkAlgorithm>(); }, 0},
    {"NoiseAlgorithm", [] { return std::make_unique<NoiseAlgorithm>(); }, 0},
    {"RandomAddressAlgorithm", [] { return std::make_unique<RandomAddressAlgorithm>(); }, 5},
};

// The seed is found by its position, fourth in the parameter list, so reordering the list breaks
// this helper. The cast to a reference throws std::bad_cast if that parameter is not a numeric one
// of int.
int SeedOf(RandomAddressAlgorithm& algorithm) {
    return dynamic_cast<NumericParameter<int>&>(*algorithm.GetParameterList()[3]).GetValue();
}

TEST(AlgorithmStorage, EachAlgorithmIsRegisteredAndStoredAsItsClassNameAlone) {
    const memory_test::WorkingDirectory directory;
    for (const auto& each : kAlgorithms) {
        SCOPED_TRACE(each.className);
        const auto algorithm = each.make();
        EXPECT_STREQ(algorithm->GetRealClassName(), each.className);
        // The registry hands back a bare pointer, and the unique_ptr takes over deleting it.
        const std::unique_ptr<Persistent> registered(PersistentClassRegistry::Create(each.className));
        ASSERT_NE(registered, nullptr);
        EXPECT_EQ(DynamicType(*registered), DynamicType(*algorithm));

        {
            optstream out("state");
            out << static_cast<const Persistent*>(algorithm.get());
            // The stream is closed before the file is measured and read back. For
            // AddressAlgorithm, a name of 16 letters, the size must be 1 + 4 + 16 = 21 bytes.
            out.close();
        }
        // A new-object mark, the name's length and the name: no field follows.
        EXPECT_EQ(std::filesystem::file_size("state"), 1 + 4 + std::string(each.className).size());
        iptstream in("state");
        // The caller names just the base class; the concrete class has to come from the name in
        // the file.
        const auto loaded = in.ReadRoot<TestAlgorithm>();
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(DynamicType(*loaded), DynamicType(*algorithm));
    }
}

TEST(AlgorithmStorage, ACopyIsANewObjectOfTheSameClass) {
    for (const auto& each : kAlgorithms) {
        SCOPED_TRACE(each.className);
        const auto algorithm = each.make();
        const std::unique_ptr<Persistent> copy(algorithm->CreateCopy());
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy.get(), algorithm.get());
        EXPECT_EQ(DynamicType(*copy), DynamicType(*algorithm));
        // Asked of the original rather than the copy, this pins the table's count: five for the
        // random address algorithm and none for the others.
        EXPECT_EQ(algorithm->GetParameterList().size(), each.parameters);
    }
}

TEST(AlgorithmStorage, ARandomAddressAlgorithmCopiedOrRebuiltStartsWithFreshParameters) {
    RandomAddressAlgorithm original;
    original.GetParameterList()[3]->SetValue("9");
    // Without this check a seed that never took the value 9 would make the zeros below
    // meaningless.
    ASSERT_EQ(SeedOf(original), 9);

    // The copy constructor, CreateCopy and CopyFromPointer are checked separately, as each could
    // carry the parameters over on its own.
    RandomAddressAlgorithm copy(original);
    EXPECT_EQ(SeedOf(copy), 0);
    const std::unique_ptr<Persistent> created(original.CreateCopy());
    EXPECT_EQ(SeedOf(dynamic_cast<RandomAddressAlgorithm&>(*created)), 0);

    RandomAddressAlgorithm rebuilt;
    rebuilt.GetParameterList()[3]->SetValue("4");
    const MarchAlgorithm other;
    rebuilt.CopyFromPointer(&other);  // another class: nothing happens
    EXPECT_EQ(SeedOf(rebuilt), 4);
    rebuilt.CopyFromPointer(&original);
    // Copying from the same class resets the target: its own 4 is gone, and the source's 9 has not
    // replaced it.
    EXPECT_EQ(SeedOf(rebuilt), 0);
}

}  // namespace
