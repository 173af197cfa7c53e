// The order in which the DIMM tests visit the memory device records: board by board from the
// lowest, and within a board in the memory component's order.
#pragma once

#include <algorithm>
#include <set>

#include "memory/mem_device.h"
#include "memory/memory_test_component.h"
#include "memory/total_memory_device.h"

/// Calls visit(board, record) for each record whose board lies in [firstBoard, endBoard). Only
/// the boards that some record names are walked, so that a board count the host gives costs
/// nothing beyond the records.
template <class Visit>
void ForEachDimm(TotalMemoryDevice& device, const MemoryTestComponent& component, long long firstBoard,
                 long long endBoard, Visit visit) {
    const auto records = [&] { return std::min(device.GetDeviceCount(), MemoryTestComponent::kMaxMemDevices); };
    std::set<int> boards;
    for (int i = 0; i < records(); ++i) {
        const int board = device.GetSlotOfDimm(i);
        if (board >= firstBoard && board < endBoard) boards.insert(board);
    }
    for (const int board : boards) {
        for (int i = 0; i < records(); ++i) {
            MemDevice* record = component.pMemDevices[i];
            if (record != nullptr && device.GetSlotOfDimm(i) == board) visit(board, *record);
        }
    }
}
