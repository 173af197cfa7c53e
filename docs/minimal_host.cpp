// A minimal host of libquenlar.so: loads the library, starts the component, identifies the
// memory, runs the address test over the first 16 MiB of free memory and prints the replies.
//
//   minimal_host [LIBRARY]       LIBRARY defaults to libquenlar.so, found as dlopen finds it
//
// With QUENLAR_MACHINE naming a description file it runs on that simulated machine instead.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

// The entry points' types, as the library exports them with C linkage.
using InitializeFn = void (*)(const char* xml);
using UninitializeFn = void (*)(const char* xml);
using IsInitializedFn = bool (*)();
using Callback = char* (*)(const char* event);
using SetCallbackFn = char* (*)(Callback callback);
using ExecuteFn = char* (*)(const char* xml);
using FreeFn = void (*)();

struct EntryPoints {
    InitializeFn initialize;
    UninitializeFn uninitialize;
    IsInitializedFn isInitialized;
    SetCallbackFn setCallback;
    FreeFn freeLastSetCallbackResult;
    ExecuteFn executeXMLCommand;
    FreeFn freeLastExecuteXMLCommandResult;
};

template <class Function>
bool Find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr) std::fprintf(stderr, "minimal_host: no entry point %s\n", name);
    return function != nullptr;
}

// Every event comes here, on the thread of the command that raised it. A prompt is answered
// with its first option; the reply must be made with new char[], since the library frees it.
char* OnEvent(const char* event) {
    const std::string text = event != nullptr ? event : "";
    if (text.rfind("<diagUpdate", 0) == 0) std::fprintf(stderr, "progress: %s\n", text.c_str());
    if (text.rfind("<diagPrompt", 0) != 0) return nullptr;
    static const char kFirstOption[] = "<answer value=\"0\"/>";
    char* answer = new char[sizeof kFirstOption];
    std::memcpy(answer, kFirstOption, sizeof kFirstOption);
    return answer;
}

// Sends one command and copies the reply before giving it back to the library.
std::string Execute(const EntryPoints& entry, const char* command) {
    const char* reply = entry.executeXMLCommand(command);
    std::string text = reply != nullptr ? reply : "";
    entry.freeLastExecuteXMLCommandResult();
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "libquenlar.so";
    // The library stays loaded until the process ends.
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "minimal_host: %s\n", dlerror());
        return 2;
    }
    EntryPoints entry{};
    if (!Find(library, "Initialize", entry.initialize) || !Find(library, "Uninitialize", entry.uninitialize) ||
        !Find(library, "IsInitialized", entry.isInitialized) || !Find(library, "SetCallback", entry.setCallback) ||
        !Find(library, "FreeLastSetCallbackResult", entry.freeLastSetCallbackResult) ||
        !Find(library, "ExecuteXMLCommand", entry.executeXMLCommand) ||
        !Find(library, "FreeLastExecuteXMLCommandResult", entry.freeLastExecuteXMLCommandResult))
        return 2;

    try {
        // Initialize raises a std::exception when the component cannot start.
        entry.initialize("<initialize component=\"libquenlar.so\"/>");
        if (!entry.isInitialized()) return 2;
        std::printf("%s\n", entry.setCallback(&OnEvent));
        entry.freeLastSetCallbackResult();

        std::printf("%s\n", Execute(entry, "<id/>").c_str());
        const std::string result =
            Execute(entry, "<runTest device=\"memory0\" test=\"addressTest\" endAddress=\"16M\"/>");
        std::printf("%s\n", result.c_str());

        // A null element saves nothing; <uninitialize persistentFilename="..."/> would.
        entry.uninitialize(nullptr);
        return result.find("currentState=\"passed\"") != std::string::npos ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "minimal_host: %s\n", error.what());
        return 2;
    }
}
