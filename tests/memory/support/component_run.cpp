/*
 * Plays the host's part around a memory component. A test either makes its own component current
 * and gives it records by hand, or has the library build one through StartComponent and then sends
 * it commands with Execute; Outcome takes a result's XML apart again.
 */
#include "memory/support/component_run.h"

#include "framework/test_component.h"
#include "host/names.h"
#include "host/xml.h"
#include "quenlar/quenlar.h"

namespace memory_test {

namespace {

char* IgnoreEvent(const char*) {
    return nullptr;
}

}  // namespace

void MakeCurrent(MemoryTestComponent& component) {
    pTestComponent = &component;
    component.SetCallback(&IgnoreEvent);
}

MemDevice& AppendRecord(MemoryTestComponent& component, uint64_t startK, uint64_t endK) {
    auto* record = new MemDevice;
    record->startAddr0 = startK;
    record->endAddr0 = endK;
    // The component holds the record until ClearRecords deletes it. The count must be below the
    // size of the array.
    component.pMemDevices[component.MemDeviceCount++] = record;
    return *record;
}

void ClearRecords(MemoryTestComponent& component) {
    // Walks the whole array, not just the counted part; deleting a null entry does nothing.
    for (MemDevice*& record : component.pMemDevices) {
        delete record;
        record = nullptr;
    }
    component.MemDeviceCount = 0;
}

void StartComponent(const std::string& attributes) {
    Initialize(("<initialize component='libquenlar.so' " + attributes + "/>").c_str());
    SetCallback(&IgnoreEvent);
    FreeLastSetCallbackResult();
}

std::string Execute(const std::string& command) {
    // Copied into a string first, because the next call frees the library's reply.
    std::string reply = ExecuteXMLCommand(command.c_str());
    FreeLastExecuteXMLCommandResult();
    return reply;
}

Outcome::Outcome(const std::string& text) {
    const XmlObject result(text);
    state = result.GetAttributeValue(xmldef::currentState, "");
    for (const XmlObject& child : result.Children()) {
        if (child.GetTag() == xmldef::error) {
            errorTitle = child.GetAttributeValue(xmldef::key, "");
            errorDescription = child.GetContent();
        } else if (child.GetTag() == xmldef::output) {
            output = child.GetContent();
        }
    }
}

}  // namespace memory_test
