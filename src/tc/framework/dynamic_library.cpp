// Loading shared libraries at run time.

#include <dlfcn.h>

#include <string_view>

#include "framework/thread.h"
#include "host/text.h"

void* const DLIB_NONE = nullptr;

std::string GetLibName(const char* path) {
    if (path == nullptr) return "";
    std::string_view name = path;
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    if (name.starts_with("lib")) name.remove_prefix(3);
    if (const auto suffix = name.find(".so"); suffix != std::string_view::npos) name = name.substr(0, suffix);
    return std::string(name);
}

void* OpenDynamicLib(char* path) {
    void* handle = dlopen(path, RTLD_LAZY);
    if (handle == nullptr) {
        const char* reason = dlerror();
        dbgprintf("%s\n", reason != nullptr ? reason : "");
    }
    return handle;
}

void* GetFnAddress(void* handle, char* name) {
    return dlsym(handle, name);
}

int CloseDynamicLib(void* handle) {
    return dlclose(handle);
}
