// A test's construction, copies, stored form and small accessors.

#include "framework/test.h"

#include <algorithm>

#include "framework/device.h"
#include "framework/prompt.h"
#include "host/errors.h"

namespace {

// Streams an atomic field as the plain value it holds.
template <class T>
struct AtomicField {
    std::atomic<T>& value;
};
template <class T>
AtomicField<T> Atomic(std::atomic<T>& value) {
    return {value};
}
template <class T>
optstream& operator<<(optstream& stream, const AtomicField<T>& field) {
    return stream << field.value.load();
}
template <class T>
iptstream& operator>>(iptstream& stream, AtomicField<T> field) {
    T value{};
    stream >> value;
    field.value = value;
    return stream;
}

}  // namespace

Test::Test(const std::string& name, Device* device) : name(name), device(device), prompt(std::make_unique<Prompt>()) {}

Test::Test() : prompt(std::make_unique<Prompt>()) {}

// The copy refers to the same device, but asks through a prompt of its own and starts with
// an empty output, no concurrent prompts and no parameters: those in the source's list are
// the source's members, and SetParameters declares the copy's own before they are used.
Test::Test(const Test& other) : Test() {
    *this = other;
}

// Leaves this test's prompts, parameter list and output as they are.
Test& Test::operator=(const Test& other) {
    if (this == &other) return *this;
    name = other.name;
    device = other.device;
    loop = other.loop.load();
    recordNum = other.recordNum.load();
    canceled = other.canceled.load();
    retries = other.retries;
    currentTry = other.currentTry.load();
    caption = other.caption;
    description = other.description;
    SetStatus(other.GetStatus());
    percentComplete = other.percentComplete;
    errorObject = other.errorObject;
    operationCaption = other.operationCaption;
    cpu = other.cpu;
    interactive = other.interactive;
    requiresMedia = other.requiresMedia;
    requiresEquipment = other.requiresEquipment;
    requiresWindow = other.requiresWindow;
    quick = other.quick;
    complete = other.complete;
    localOnly = other.localOnly;
    singleThread = other.singleThread;
    fieldtest = other.fieldtest;
    destructive = other.destructive;
    runMeNow = other.runMeNow;
    romTest = other.romTest;
    disableUITime = other.disableUITime;
    blankTitle = other.blankTitle;
    unavailable = other.unavailable;
    superLED = other.superLED.load();
    timer = other.timer;
    return *this;
}

Test::~Test() {
    // First, while every field that their threads read is still whole: each concurrent prompt
    // waits in its destructor until its thread has left this test.
    prompts.clear();
    prompt.reset();
}

void Test::ReadAndWrite(ptstream& stream, direction dir, unsigned int) {
    std::string state = GetStatus();
    Transfer(stream, dir, name, Reference(device), Atomic(loop), Atomic(recordNum), Atomic(canceled), retries,
             Atomic(currentTry), caption, description, state, percentComplete, operationCaption, cpu, interactive,
             requiresMedia, requiresEquipment, requiresWindow, quick, complete, localOnly, singleThread, fieldtest,
             destructive, runMeNow, romTest, disableUITime, unavailable);
    if (dir == load) SetStatus(state);
}

bool Test::IsBlocked() const {
    return device != nullptr && device->IsBusy();
}

void Test::EndIfCanceled() const {
    if (IsCanceled()) throw KelError("Canceled", "", "");
}

void Test::SetRetries(int n) {
    retries = std::clamp(n, 0, kMaxRetries);
}

void Test::SetStatus(const std::string& state) {
    const std::lock_guard lock(statusMutex);
    status = state;
}

std::string Test::GetStatus() const {
    const std::lock_guard lock(statusMutex);
    return status;
}

void Test::ClearOutput() {
    output.str("");
    output.clear();
}
