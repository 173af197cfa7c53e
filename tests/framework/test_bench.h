// A bench for running tests from outside: a device, a test whose body each case gives, a host
// that records the events it is sent and answers prompts, and a machine whose processor and
// clock the case sets.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "framework/device.h"
#include "framework/test.h"
#include "framework/test_component.h"
#include "host/machine/machine.h"
#include "host/text.h"
#include "host/xml.h"

namespace bench {

// Runs a test body given by the case against a machine and a host that exist only in memory. Host
// installs the Machine and makes its own component current; events then arrive at its static
// callback, which records them and answers prompts. The callback finds its host through one static
// pointer, so only one Host may exist at a time, and it must outlive the runs that report to it.
// Time moves only when something sleeps.
class Machine : public host::Machine {
public:
    std::string SmbiosXml() override { return ""; }
    int CurrentCpu() override { return cpu; }
    std::vector<bool> CpuAvailMask() override { return kAllCpus; }
    void SetAffinity(const std::vector<bool>& mask) override {
        // Only a return to the full mask counts; pinning to fewer processors is ignored and does
        // not change the current one, which the case sets itself.
        if (mask == kAllCpus) ++affinityResets;
    }
    void Sleep(unsigned int milliseconds) override {
        ++sleeps;
        // Nothing really waits. Sleeping 250 ms moves Ticks on by 250000, a quarter of a second at
        // 1000000 ticks per second.
        elapsedMS += milliseconds;
    }
    uint64_t Ticks() override { return elapsedMS * 1000; }
    uint64_t TicksPerSecond() override { return 1000000; }

    static inline const std::vector<bool> kAllCpus{true, true, true, true};
    // Atomic, so that a case can set and read these while a test uses the machine on another
    // thread.
    std::atomic<int> cpu{0};
    std::atomic<int> affinityResets{0};
    std::atomic<int> sleeps{0};
    std::atomic<uint64_t> elapsedMS{0};
};

class Unit : public Stored<Unit, Device> {
public:
    Unit() = default;
    Unit(const std::string& name, const std::string& caption, const std::string& description) : Stored(name, false) {
        mCaption = caption;
        mDescription = description;
        SetClassName("benchUnit");
    }

    // Adds nothing to the description; a case attaches its tests by passing the device to their
    // constructor.
    void DoID(XmlObject&, bool) override {}
    const char* GetRealClassName() const override { return "TestBenchUnit"; }
};

class Scripted : public Stored<Scripted, ::Test> {
public:
    using Body = std::function<bool(Scripted&, const XmlObject& command)>;

    Scripted() = default;
    Scripted(const std::string& name, Device* device, Body body = {}) : Stored(name, device), body(std::move(body)) {
        caption = "Scripted caption";
        description = "Scripted description";
    }
    ~Scripted() override {
        // Runs while the members still exist, and lets a case see when the test is deleted.
        if (onDestroy) onDestroy();
    }

    bool DoRun(const XmlObject& command) override {
        // Counted before the body runs, so a body that throws is counted too; without a body the
        // test passes.
        ++calls;
        return body ? body(*this, command) : true;
    }
    bool LocksDevice() override { return locksDevice; }
    void SetParameters() override {
        if (declare) declare(*this);
    }
    const char* GetRealClassName() const override { return "TestBenchScripted"; }

    // What the cases set and look at.
    using ::Test::blankTitle;
    using ::Test::caption;
    using ::Test::complete;
    using ::Test::cpu;
    using ::Test::currentTry;
    using ::Test::description;
    using ::Test::destructive;
    using ::Test::disableUITime;
    using ::Test::fieldtest;
    using ::Test::interactive;
    using ::Test::localOnly;
    using ::Test::loop;
    using ::Test::operationCaption;
    using ::Test::output;
    using ::Test::percentComplete;
    using ::Test::prompt;
    using ::Test::prompts;
    using ::Test::quick;
    using ::Test::recordNum;
    using ::Test::requiresEquipment;
    using ::Test::requiresMedia;
    using ::Test::requiresWindow;
    using ::Test::retries;
    using ::Test::romTest;
    using ::Test::runMeNow;
    using ::Test::singleThread;
    using ::Test::superLED;
    using ::Test::unavailable;

    Body body;
    std::function<void(Scripted&)> declare;
    std::function<void()> onDestroy;
    bool locksDevice = false;
    int calls = 0;
};

/// The host of the callback. While it exists it is the process's component, its machine is the
/// current one, and every event is recorded; a prompt gets the reply that `answer` gives.
class Host {
public:
    Host() : mPreviousComponent(pTestComponent) {
        // The machine that was installed before is kept, so that the destructor can put it back.
        mPreviousMachine = host::InstallMachine(std::make_unique<Machine>());
        // Borrowed: the installed machine is owned elsewhere, and the pointer is good only while
        // this host exists. The cast holds because the line above has just installed that type.
        machine = static_cast<Machine*>(&host::CurrentMachine());
        mComponent.SetComponentName("bench");
        Register();
        pTestComponent = &mComponent;
        // The callback dereferences this without a check, so no event may be sent before it is set
        // or after the destructor clears it.
        sCurrent = this;
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    ~Host() {
        sCurrent = nullptr;
        // The component goes back before the members are destroyed, so the global pointer never
        // refers to a dead one.
        pTestComponent = mPreviousComponent;
        host::InstallMachine(std::move(mPreviousMachine));
    }

    /// The events sent so far, with the given tag.
    std::vector<XmlObject> Events(const std::string& tag) const {
        const std::lock_guard lock(mMutex);
        // Copies are returned, so the case can look at them after the lock is released while
        // further events arrive.
        std::vector<XmlObject> tagged;
        for (const XmlObject& event : mEvents)
            if (event.GetTag() == tag) tagged.push_back(event);
        return tagged;
    }
    std::size_t EventCount() const {
        const std::lock_guard lock(mMutex);
        return mEvents.size();
    }
    /// The currentState of each progress event, in order.
    std::vector<std::string> Updates() const {
        std::vector<std::string> states;
        // Events takes the lock itself; holding it here as well would deadlock, as the mutex is
        // not recursive. A "?" marks an update that carries no state.
        for (const XmlObject& event : Events(xmldef::diagUpdate))
            states.push_back(event.GetAttributeValue(xmldef::currentState, "?"));
        return states;
    }
    void Unregister() { mComponent.SetCallback(nullptr); }
    void Register() { mComponent.SetCallback(&Host::Callback); }

    Machine* machine;
    /// The reply to a prompt; called on the thread that asks, outside the host's lock.
    std::function<std::string(const XmlObject& prompt)> answer;

private:
    // Exists to carry the name and the callback; it identifies nothing and cannot be copied, as
    // CreateCopy gives null.
    class Component : public TestComponent {
    public:
        void CopyFromPointer(const Persistent*) override {}
        const char* GetRealClassName() const override { return "TestBenchComponent"; }
        Persistent* CreateCopy() const override { return nullptr; }
        std::string Catalog() override { return ""; }
        std::string ID() override { return ""; }
    };

    static char* Callback(const char* text) {
        Host& self = *sCurrent;
        XmlObject event(text);
        {
            // The lock ends with this block, before the answer is asked for, so an answer may call
            // Events or EventCount, and will find its own prompt already recorded.
            const std::lock_guard lock(self.mMutex);
            self.mEvents.push_back(event);
        }
        const bool asks = event.GetTag() == xmldef::diagPrompt && self.answer;
        // The answer is a temporary string that ends with this statement, hence the duplicate.
        // Other events, and prompts without an answer function, get an empty string, not null.
        return stringdup(asks ? self.answer(event).c_str() : "");
    }

    // The callback is a plain function that receives only the text, so it reaches the host through
    // this.
    static inline Host* sCurrent = nullptr;
    mutable std::mutex mMutex;
    std::vector<XmlObject> mEvents;
    Component mComponent;
    TestComponent* mPreviousComponent;
    std::unique_ptr<host::Machine> mPreviousMachine;
};

/// A reply that answers with the value.
inline std::string Reply(const std::string& value) {
    // The value goes in as written, so it must not contain a quote, an ampersand or a less-than
    // sign.
    return "<reply value=\"" + value + "\"/>";
}

// Names keep the element's order, so a case can compare the order as well as the set.
inline std::vector<std::string> AttributeNames(const XmlObject& element) {
    std::vector<std::string> names;
    for (const XmlAttribute& attribute : element.Attributes()) names.push_back(attribute.name);
    return names;
}

}  // namespace bench
