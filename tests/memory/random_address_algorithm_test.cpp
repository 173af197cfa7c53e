// The random address test's sequence, its zero check and its parameters.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/errors.h"
#include "host/text.h"
#include "memory/private/memory_error.h"
#include "memory/private/random_address_algorithm.h"
#include "memory/private/random_number_generator.h"
#include "memory/support/chunk_bench.h"

namespace {

using chunk_bench::AlgorithmTest;
using chunk_bench::CaughtError;
using chunk_bench::Chunk;

// Chunk sizes and positions are in bytes, so word indexes are multiplied by this.
constexpr size_t kWord = sizeof(Word);

// A file that is missing or cannot be opened reads as empty text, which then fails the caller's
// comparison.
std::string FileText(const char* name) {
    std::ostringstream text;
    text << std::ifstream(name).rdbuf();
    return text.str();
}

Parameter* Named(const std::vector<Parameter*>& parameters, const std::string& name) {
    for (Parameter* parameter : parameters)
        if (parameter->GetName() == name) return parameter;
    // ADD_FAILURE rather than an ASSERT, which returns without a value and so cannot stand in a
    // function that returns a pointer.
    ADD_FAILURE() << "no parameter " << name;
    return nullptr;
}

TEST(RandomNumberGenerator, StartsEachSeedFromTheTableRotatedByIt) {
    // Outputs 1, 2 and 24: the 24th is the first to read word 0, where the shifted bits come round.
    using Outputs = std::array<uint32_t, 3>;
    // Seeding rotates the state by single bits, hence the relations between the rows. The state is
    // 55 words of 32 bits, 1760 bits in all, so seed 1760 comes round to seed 0. Seed 1 starts
    // with 0x607565BE, which is 0xC0EACB7C shifted right by one. The last seed separates cutting
    // to 32 bits from a plain remainder: 2^32 + 7 leaves 583 when divided by 1760, not 7.
    const Outputs seed0 = {0xC0EACB7C, 0xC40136BE, 0xE3CC927A};  // table 23 + table 54, then 22 + 53
    const struct {
        unsigned long long seed;
        Outputs outputs;
    } cases[] = {
        {0, seed0},
        {1, {0x607565BE, 0x62009B5E, 0xF1E6493C}},  // every state bit shifted one place
        {7, {0x7D81D596, 0x8D88026C, 0x93C79924}},
        {32, {0xC40136BE, 0x9DB0F6C6, 0xA695D5FD}},  // a word's rotation: seed 0 from its second output
        {1759, {0x81D596FA, 0x88026D7C, 0x2E63EDC0}},
        {1760, seed0},
        {(1ULL << 32) + 7, {0x7D81D596, 0x8D88026C, 0x93C79924}},  // the low 32 bits count
    };
    for (const auto& each : cases) {
        RandomNumberGenerator generator;
        generator.SetSeed(each.seed);
        Outputs outputs{};
        // All 24 numbers have to be drawn, since each draw moves the state on, though three are
        // kept.
        for (int n = 1; n <= 24; ++n) {
            const uint32_t output = generator.Next();
            if (n == 1 || n == 2) outputs[n - 1] = output;
            if (n == 24) outputs[2] = output;
        }
        EXPECT_EQ(outputs, each.outputs) << each.seed;
    }
}

TEST(RandomNumberGenerator, ScalesItsOutputToTheRangeAndAddsOne) {
    RandomNumberGenerator generator;
    generator.SetSeed(0);
    // The draws share one generator, so the order of these calls matters: each uses the next
    // output of seed 0. With the full range the output fills the upper 32 bits and the added one
    // is all that is left in the lower half.
    EXPECT_EQ(generator.GetRandomNumber(~0ULL), 0xC0EACB7C00000001);
    EXPECT_EQ(generator.GetRandomNumber(100), 77u);  // 100 * 0xC40136BE / 2^32 = 76.6
    EXPECT_EQ(generator.GetRandomNumber(1000), 616u);
    // A range of 0 scales any output to 0, and the added one remains.
    EXPECT_EQ(generator.GetRandomNumber(0), 1u);
}

TEST_F(AlgorithmTest, TheRandomTestWritesTheGeneratorsFullRangeNumbersAndThenTheirComplements) {
    RandomAddressAlgorithm algorithm;
    const auto parameters = algorithm.GetParameterList();
    Named(parameters, "seed")->SetValue("5");
    Named(parameters, "invertData")->SetValue("1");

    const size_t count = 1000;  // beyond the generator's first two blocks of 440
    const Chunk chunk(count * kWord);
    std::vector<Word> plain, inverted;
    // The callback sees the chunk after each pass has written it. Pass 1 leaves the plain numbers
    // and pass 3 their complements; the words are copied out at once because later passes
    // overwrite them.
    algorithm.RunPasses(chunk.Data(), chunk.Size(), [&](int pass) {
        for (size_t i = 0; i < count && (pass == 1 || pass == 3); ++i)
            (pass == 1 ? plain : inverted).push_back(chunk.WordAt(i * kWord));
    });

    // A second object, seeded directly, starts the sequence from its beginning, whereas the first
    // has already drawn its numbers. One draw serves both comparisons of a word, so plain and
    // inverted data must follow the same sequence.
    RandomAddressAlgorithm reference;
    reference.SetRandomSeed(5);
    for (size_t i = 0; i < count; ++i) {
        const unsigned long long expected = reference.GetRandomNumber(~0ULL);
        ASSERT_EQ(plain[i], expected) << i;
        ASSERT_EQ(inverted[i], ~expected) << i;
    }
}

TEST_F(AlgorithmTest, TheZeroCheckDumpsTheChunkAndListsTheWordsThatAreNotZero) {
    RandomAddressAlgorithm algorithm;
    algorithm.GetParameterList();  // seed 0
    // Nine words, one more than a row of the dump holds, so that the dump has to begin a second
    // row at 000008.
    const Chunk chunk(9 * kWord);
    const auto error = CaughtError([&] {
        algorithm.RunPasses(chunk.Data(), chunk.Size(), [&](int pass) {
            // Pass 0 has just cleared the chunk, so words changed here are what the zero check
            // then finds.
            if (pass != 0) return;
            chunk.SetWordAt(3 * kWord, 0x123456789ABCDEF0);
            chunk.SetWordAt(7 * kWord, 5);
        });
    });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->physicalAddress, AddressOf(chunk.At(3 * kWord)));
    EXPECT_EQ(error->expected, 0xCC2D7E5E00000001);  // seed 0's fourth output
    EXPECT_EQ(error->actual, 0x123456789ABCDEF0u);
    EXPECT_EQ(error->errorType, "Memory compare mismatch");

    // The dump shows the low 32 bits of each word. Words 0 to 2 had been checked and overwritten
    // with their numbers, whose low halves are 1; word 3 stopped the run, so words 4 to 6 are
    // still zero and word 7 holds the planted 5.
    EXPECT_EQ(FileText("memorydump.txt"),
              "000000:00000001 00000001 00000001 9abcdef0 00000000 00000000 00000000 00000005 \n"
              "000008:00000000 ");
    // The list gives index and low half in hexadecimal. It begins at the failing word: words 0 to
    // 2 are not zero either by then, but are not listed.
    const std::string message = strprintf(
        "error from Random Address algorithm\n[checkfor0] index: orderArray[3]=3, Expected number: 1, actual "
        "number 9abcdef0 start value from memory 1 physical start of chunk %p writing plain data\n"
        " Zero Check:: 3-9abcdef0 7-5 ",
        static_cast<void*>(chunk.Data()));
    EXPECT_NE(FileText(dbgfilename).find(message), std::string::npos) << FileText(dbgfilename);
}

// Links put at the names of the dump and the details log, in the working directory, are written
// through by neither, and a FIFO there holds neither up; the mismatch is reported all the same.
TEST_F(AlgorithmTest, TheZeroCheckWritesNoFileThroughALinkNorWaitsForAFifo) {
    namespace fs = std::filesystem;
    // In a working directory of its own, left and removed however the test ends.
    struct Home {
        Home() : previous(fs::current_path()) { fs::current_path(directory); }
        ~Home() {
            // The directory has to be left before it is removed, or the process would stay in a
            // folder that no longer exists.
            fs::current_path(previous);
            fs::remove_all(directory);
        }
        // mkdtemp writes the chosen name into this array, so it must be writable and declared
        // before the directory, as members are initialized in the order of their declaration.
        char pattern[32] = "/tmp/zero-check-XXXXXX";
        const fs::path directory = mkdtemp(pattern);
        const fs::path previous;
    } home;
    const char* const names[] = {"memorydump.txt", dbgfilename};
    const fs::path victim = home.directory / "victim";
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link");
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before the algorithm runs. Each round writes it afresh.
        std::ofstream(victim) << "kept";
        // The FIFO has a reader, so that a writer that does not refuse it goes on and shows.
        int reader = -1;
        for (const char* name : names) {
            // Removes the link of the round before and not its target; in the first round there is
            // nothing to remove, which is no error.
            fs::remove(name);
            if (!fifo) {
                fs::create_symlink(victim, name);
                continue;
            }
            ASSERT_EQ(mkfifo(name, 0600), 0);
            // Opening without O_NONBLOCK would wait here for a writer. The reader is attached to
            // the first FIFO; the second has none, and a blocking open for writing would wait on
            // it.
            if (reader < 0) reader = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        }
        RandomAddressAlgorithm algorithm;
        algorithm.GetParameterList();
        const Chunk chunk(9 * kWord);
        const auto error = CaughtError([&] {
            algorithm.RunPasses(chunk.Data(), chunk.Size(), [&](int pass) {
                if (pass == 0) chunk.SetWordAt(3 * kWord, 5);
            });
        });
        char byte;
        // With nothing written, the read returns at once with 0 or an error, so a result of 1
        // means that a byte came through. The reader is closed before the assertion, which may
        // leave the test early.
        const bool written = reader >= 0 && read(reader, &byte, 1) == 1;
        if (reader >= 0) close(reader);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->actual, 5u);
        EXPECT_FALSE(written);
        EXPECT_EQ(FileText(victim.c_str()), "kept");
        // The entries themselves must survive too: replacing a link or FIFO by a regular file
        // would also leave the victim untouched.
        for (const char* name : names) EXPECT_TRUE(fifo ? fs::is_fifo(name) : fs::is_symlink(name)) << name;
    }
}

TEST_F(AlgorithmTest, TheZeroCheckListsNoMoreThan1024Words) {
    RandomAddressAlgorithm algorithm;
    algorithm.GetParameterList();
    const size_t count = 1500;
    const Chunk chunk(count * kWord);
    const auto error = CaughtError([&] {
        algorithm.RunPasses(chunk.Data(), chunk.Size(), [&](int pass) {
            // Storing the index plus one leaves no word at zero. The last one listed is then index
            // 3ff with value 400, and 1500 - 1024 = 476 remain.
            for (size_t i = 0; i < count && pass == 0; ++i) chunk.SetWordAt(i * kWord, i + 1);
        });
    });
    ASSERT_TRUE(error.has_value());
    const std::string log = FileText(dbgfilename);
    EXPECT_NE(log.find(" 3ff-400 and 476 more"), std::string::npos);
    EXPECT_EQ(log.find(" 400-401 "), std::string::npos);
}

TEST(RandomAddressAlgorithm, DeclaresItsFiveParametersWithTheirDefaultsAndLimits) {
    RandomAddressAlgorithm algorithm;
    const auto parameters = algorithm.GetParameterList();
    std::vector<std::string> declared;
    declared.reserve(parameters.size());
    for (Parameter* parameter : parameters)
        declared.push_back(parameter->GetName() + "=" + parameter->GetDefaultValue() + " " + parameter->GetCaption());
    EXPECT_EQ(declared, (std::vector<std::string>{"stepStart=4M Block step value start",
                                                  "stepEnd=4M Block step value end", "skip=4M Skip value",
                                                  "seed=0 Random number seed", "invertData=0 Invert data"}));
    // Seed 1759 is the highest that gives a rotation of its own, as 1760 repeats seed 0.
    EXPECT_NO_THROW(parameters[3]->SetValue("1759"));
    EXPECT_THROW(parameters[3]->SetValue("1760"), FrontendError);
}

}  // namespace
