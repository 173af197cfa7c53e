// The operating system's memory figures, from sysinfo().
#include "memory/private/memory_usage.h"

#include "host/text.h"

namespace {

using SystemFigures = struct sysinfo;

struct MemoryFigure {
    const char* name;
    const char* caption;
    unsigned long SystemFigures::*count;
};
constexpr MemoryFigure kFigures[] = {
    {"totalRam", "Total RAM accessible to OS", &SystemFigures::totalram},
    {"freeRam", "Free RAM", &SystemFigures::freeram},
    {"sharedRam", "Shared RAM", &SystemFigures::sharedram},
    {"bufferRam", "Buffer RAM", &SystemFigures::bufferram},
    {"totalSwap", "Total swap", &SystemFigures::totalswap},
    {"freeSwap", "Free swap", &SystemFigures::freeswap},
    {"totalHigh", "Total high", &SystemFigures::totalhigh},
    {"freeHigh", "Free high", &SystemFigures::freehigh},
};

// sysinfo counts in units of mem_unit bytes; kernels before 2.3.23 counted bytes and left it 0.
unsigned long Unit(const SystemFigures& figures) {
    return figures.mem_unit > 1 ? figures.mem_unit : 1;
}

// The kilobytes of a count, taken before the unit multiplies it, as the figures have always
// been shown.
unsigned long Kilobytes(unsigned long count, const SystemFigures& figures) {
    return (count >> 10) * Unit(figures);
}

SystemFigures TakeFigures() {
    SystemFigures figures{};
    sysinfo(&figures);  // on failure every figure stays 0
    return figures;
}

}  // namespace

void AddMemoryUsage(XmlObject& element, const SystemFigures& figures) {
    const std::string kilobytes = Translate("Kbytes");
    for (const MemoryFigure& figure : kFigures)
        element.AddProperty(figure.name, Translate(figure.caption),
                            strprintf("%lu %s", Kilobytes(figures.*figure.count, figures), kilobytes.c_str()),
                            xafTechnical);
    element.AddProperty("memUnit", Translate("Memory unit"), strprintf("%u", figures.mem_unit), xafTechnical);
}

void GetMemoryUsageInfo(XmlObject& element) {
    AddMemoryUsage(element, TakeFigures());
}

uint64_t FindTotalKMemory() {
    const SystemFigures figures = TakeFigures();
    return Kilobytes(figures.freeram, figures);
}
