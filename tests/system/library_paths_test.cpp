// Where the built programs and libraries look for the libraries they need: beside themselves
// through $ORIGIN, or at an absolute path, and never in the working directory, where anyone may
// have left a library of the right name.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "system/runner_process.h"

namespace {

namespace fs = std::filesystem;
using runner_process::Outcome;
using runner_process::ReadFile;
using runner_process::RunnerTest;
using runner_process::Start;

template <class T>
std::optional<T> At(const std::string& bytes, uint64_t offset) {
    T value;
    if (offset > bytes.size() || bytes.size() - offset < sizeof value) return std::nullopt;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

/// The folders that the file's DT_RUNPATH and DT_RPATH name, each element as written, the empty
/// ones included; nothing when the file is no 64-bit ELF file.
std::optional<std::vector<std::string>> SearchPaths(const fs::path& file) {
    const std::string bytes = ReadFile(file);
    const std::optional<Elf64_Ehdr> header = At<Elf64_Ehdr>(bytes, 0);
    if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64)
        return std::nullopt;
    const auto section = [&](unsigned index) {
        return At<Elf64_Shdr>(bytes, header->e_shoff + index * sizeof(Elf64_Shdr));
    };
    std::vector<std::string> paths;
    for (unsigned index = 0; index < header->e_shnum; ++index) {
        const std::optional<Elf64_Shdr> dynamic = section(index);
        if (!dynamic || dynamic->sh_type != SHT_DYNAMIC) continue;
        const std::optional<Elf64_Shdr> strings = section(dynamic->sh_link);
        if (!strings) return std::nullopt;
        for (uint64_t at = dynamic->sh_offset; at + sizeof(Elf64_Dyn) <= dynamic->sh_offset + dynamic->sh_size;
             at += sizeof(Elf64_Dyn)) {
            const std::optional<Elf64_Dyn> entry = At<Elf64_Dyn>(bytes, at);
            if (!entry || entry->d_tag == DT_NULL) break;
            if (entry->d_tag != DT_RUNPATH && entry->d_tag != DT_RPATH) continue;
            const uint64_t start = strings->sh_offset + entry->d_un.d_val;
            if (start >= bytes.size()) return std::nullopt;
            const std::string list(bytes.c_str() + start);
            for (std::size_t from = 0;;) {
                const std::size_t colon = list.find(':', from);
                paths.push_back(list.substr(from, colon - from));
                if (colon == std::string::npos) break;
                from = colon + 1;
            }
        }
    }
    return paths;
}

/// A folder that the loader finds whatever the working directory is.
bool IsAnchored(std::string_view path) {
    for (std::string_view origin : {"$ORIGIN", "${ORIGIN}"}) {
        if (path.starts_with(origin) && (path.size() == origin.size() || path[origin.size()] == '/')) return true;
    }
    return path.starts_with('/');
}

TEST(BuiltFiles, SearchOnlyTheirOwnFolderOrAnAbsolutePath) {
    std::set<std::string> checked;
    for (const char* folder : {QUENLAR_BIN_DIR, QUENLAR_LIB_DIR}) {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            const std::optional<std::vector<std::string>> paths = SearchPaths(entry.path());
            if (!paths) continue;
            checked.insert(entry.path().filename());
            for (const std::string& path : *paths)
                EXPECT_TRUE(IsAnchored(path)) << entry.path() << " searches \"" << path << "\"";
        }
    }
    for (const char* built : {"quenlar", "libquenlar.so", "libkelcommon.so", "memory_tests", "system_tests"})
        EXPECT_TRUE(checked.contains(built)) << built;
}

class PlantedLibrary : public RunnerTest {
protected:
    PlantedLibrary() { fs::copy_file(QUENLAR_PLANTED_LIBRARY, directory / "libexpat.so.1"); }

    bool MarkLeft() const { return fs::exists(directory / "planted-library-ran"); }
};

// As root in a folder that another user may write, the runner loads no library of theirs.
TEST_F(PlantedLibrary, InTheWorkingDirectoryIsNotLoaded) {
    const Outcome catalog = Run({"catalog"});
    EXPECT_EQ(catalog.status, 0) << catalog.err;
    EXPECT_FALSE(MarkLeft());

    // The library does act where the loader is told to search the working directory.
    Run({"catalog"}, Start{"", std::nullopt, {"LD_LIBRARY_PATH=."}});
    EXPECT_TRUE(MarkLeft());
}

}  // namespace
