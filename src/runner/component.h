// The memory test component, loaded from libquenlar.so and driven through its ten entry points
// only. The library is looked for in the runner's own ../lib, then beside the runner;
// QUENLAR_LIBRARY names another one, such as a test build's.
#pragma once

#include <string>
#include <utility>

#include "quenlar/quenlar.h"
#include "runner_error.h"

/// What an entry point raised, with the error element that says it as the component would.
class ComponentError : public RunnerError {
public:
    ComponentError(const std::string& message, std::string xml) : RunnerError(message), mXml(std::move(xml)) {}
    const std::string& Xml() const { return mXml; }

private:
    std::string mXml;
};

/// Where the component keeps its state, and whether it writes its debug output.
struct ComponentSettings {
    std::string stateFile;
    bool debug = false;
};

class Component {
public:
    /// Loads the library and initializes the component with its event callback; raises a
    /// RunnerError that says which of the two failed.
    explicit Component(const ComponentSettings& settings);
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    /// Lets the component go without saving it, unless Finish has done so already.
    ~Component();

    /// The reply to one command; raises a ComponentError when the component raised instead.
    std::string Execute(const std::string& command);
    /// Saves the component to the state file, when one is named, and lets it go.
    void Finish();

    /// The library's file name, which the component names its failure file after.
    static constexpr const char* kLibraryName = "libquenlar.so";

private:
    struct EntryPoints {
        decltype(&::Initialize) initialize;
        decltype(&::Uninitialize) uninitialize;
        decltype(&::IsInitialized) isInitialized;
        decltype(&::SetCallback) setCallback;
        decltype(&::FreeLastSetCallbackResult) freeLastSetCallbackResult;
        decltype(&::ExecuteXMLCommand) executeXMLCommand;
        decltype(&::FreeLastExecuteXMLCommandResult) freeLastExecuteXMLCommandResult;
        decltype(&::CreateTestComponentFailureLogFile) createTestComponentFailureLogFile;
        decltype(&::SetDataRepositoryProvider) setDataRepositoryProvider;
        decltype(&::InitializeTCTranslator) initializeTCTranslator;
    };

    static EntryPoints Load(const std::string& path);
    void Start();

    ComponentSettings mSettings;
    EntryPoints mEntry;
    bool mInitialized = false;
};
