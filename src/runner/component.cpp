#include "component.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "events.h"
#include "host/errors.h"
#include "host/xml.h"
#include "runner_error.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kLibraryVariable = "QUENLAR_LIBRARY";
constexpr const char* kCatalogDirectory = "../share/locale";  // beside the runner's ../lib

fs::path RunnerDirectory() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::current_path() : self.parent_path();
}

/// The library that QUENLAR_LIBRARY names, else the first of ../lib and the runner's own
/// directory that has one; the first place when neither has, for the message.
std::string LibraryPath() {
    if (const char* named = std::getenv(kLibraryVariable); named != nullptr && *named != '\0') return named;
    const fs::path directory = RunnerDirectory();
    const fs::path candidates[] = {directory / ".." / "lib" / Component::kLibraryName,
                                   directory / Component::kLibraryName};
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        if (fs::exists(candidate, error)) return candidate.lexically_normal().string();
    }
    return candidates[0].lexically_normal().string();
}

/// The loader's reason, without the path that it repeats in front of it.
std::string LoadFailure(const std::string& path) {
    const char* reason = dlerror();
    std::string text = reason != nullptr ? reason : "unknown reason";
    if (text.rfind(path + ": ", 0) == 0) text.erase(0, path.size() + 2);
    return "cannot load " + path + ": " + text;
}

template <class Function>
void Find(void* library, const std::string& path, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr) throw RunnerError(path + " has no entry point " + name);
}

ComponentError Raised(const KelError& error) {
    const std::string description = error.GetDescription().empty() ? "" : ": " + error.GetDescription();
    return ComponentError(error.GetTitle() + description, error.GetXml());
}

/// Runs one entry point; what it raises becomes the operator's one line.
template <class Call>
auto Guarded(const char* entryPoint, Call call) {
    try {
        return call();
    } catch (const KelError& error) {
        throw Raised(error);
    } catch (const std::exception& error) {
        throw Raised(KelError(std::string(entryPoint) + " failed", error.what(), ""));
    }
}

std::string InitializeElement(const ComponentSettings& settings) {
    XmlObject element;
    element.SetTag("initialize");
    if (!settings.stateFile.empty()) element.SetAttribute("persistentFilename", settings.stateFile);
    if (settings.debug) element.SetAttribute("debugEnabled", "1");
    element.SetAttribute("component", Component::kLibraryName);
    return element.GetXmlString();
}

std::string UninitializeElement(const ComponentSettings& settings) {
    XmlObject element;
    element.SetTag("uninitialize");
    if (!settings.stateFile.empty()) element.SetAttribute("persistentFilename", settings.stateFile);
    return element.GetXmlString();
}

}  // namespace

Component::Component(const ComponentSettings& settings) : mSettings(settings), mEntry(Load(LibraryPath())) {
    try {
        Start();
    } catch (...) {
        // No destructor runs for an object that was never made: let the component go here.
        if (mInitialized) mEntry.uninitialize(nullptr);
        throw;
    }
}

Component::EntryPoints Component::Load(const std::string& path) {
    // Kept loaded until the process ends: the host library holds the component's class
    // registrations, which must not outlive the code they point at.
    // The loader would wait for ever on a FIFO; a missing library is left to its own message.
    if (struct stat status{}; stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        throw RunnerError("cannot load " + path + ": not a regular file");
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) throw RunnerError(LoadFailure(path));
    EntryPoints entry{};
    Find(library, path, "Initialize", entry.initialize);
    Find(library, path, "Uninitialize", entry.uninitialize);
    Find(library, path, "IsInitialized", entry.isInitialized);
    Find(library, path, "SetCallback", entry.setCallback);
    Find(library, path, "FreeLastSetCallbackResult", entry.freeLastSetCallbackResult);
    Find(library, path, "ExecuteXMLCommand", entry.executeXMLCommand);
    Find(library, path, "FreeLastExecuteXMLCommandResult", entry.freeLastExecuteXMLCommandResult);
    Find(library, path, "CreateTestComponentFailureLogFile", entry.createTestComponentFailureLogFile);
    Find(library, path, "SetDataRepositoryProvider", entry.setDataRepositoryProvider);
    Find(library, path, "InitializeTCTranslator", entry.initializeTCTranslator);
    return entry;
}

void Component::Start() {
    std::error_code error;
    const fs::path catalogs = RunnerDirectory() / kCatalogDirectory;
    if (fs::is_directory(catalogs, error)) {
        const std::string directory = catalogs.lexically_normal().string();
        mEntry.initializeTCTranslator(directory.c_str());
    }
    const std::string initialize = InitializeElement(mSettings);
    Guarded("Initialize", [&] { mEntry.initialize(initialize.c_str()); });
    if (!mEntry.isInitialized()) throw RunnerError("the component did not start");
    mInitialized = true;

    // Without its callback the component cannot report an error, so it is of no use.
    const char* reply = Guarded("SetCallback", [&] { return mEntry.setCallback(&HandleEvent); });
    const std::string answer = reply != nullptr ? reply : "";
    mEntry.freeLastSetCallbackResult();
    if (XmlObject(answer).GetTag() == xmldef::error) throw RunnerError("the component refused its event callback");
}

std::string Component::Execute(const std::string& command) {
    const char* reply = Guarded("ExecuteXMLCommand", [&] { return mEntry.executeXMLCommand(command.c_str()); });
    std::string text = reply != nullptr ? reply : "";
    mEntry.freeLastExecuteXMLCommandResult();
    return text;
}

void Component::Finish() {
    if (!mInitialized) return;
    const std::string uninitialize = UninitializeElement(mSettings);
    Guarded("Uninitialize", [&] { mEntry.uninitialize(uninitialize.c_str()); });
    mInitialized = false;
}

Component::~Component() {
    if (!mInitialized) return;
    try {
        mEntry.uninitialize(nullptr);
    } catch (...) {
        // The runner is stopping on an error of its own, which is the one to report.
    }
}
