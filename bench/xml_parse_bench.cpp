// Parsing time against the size of the text, for the shapes that a host or a machine file may
// send in bulk: one element with many attributes, many elements in a row, and one element with
// many children. Each reports its times fitted to linear growth, with the fit's error, and the
// attributes or elements parsed per second, which stay level where the growth is linear.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "host/xml.h"

namespace {

/// The text of one shape, with count attributes or elements.
using Shape = std::string (*)(int64_t count);

std::string Attributes(int64_t count) {
    std::string text = "<runTest";
    for (int64_t index = 0; index < count; ++index) text += " a" + std::to_string(index) + "=\"1\"";
    return text + "/>";
}

std::string ElementsInARow(int64_t count) {
    std::string text;
    for (int64_t index = 0; index < count; ++index) text += "<getDiagVersion/>";
    return text;
}

std::string Children(int64_t count) {
    std::string text = "<machine>";
    for (int64_t index = 0; index < count; ++index) text += "<a/>";
    return text + "</machine>";
}

void BM_Parse(benchmark::State& state, Shape shape) {
    const std::string text = shape(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(XmlObject(text));
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

const bool registered = [] {
    for (const auto& [name, shape] :
         {std::pair{"xml/attributes", &Attributes}, std::pair{"xml/elements_in_a_row", &ElementsInARow},
          std::pair{"xml/children", &Children}})
        benchmark::RegisterBenchmark(name, BM_Parse, shape)
            ->Arg(10'000)
            ->Arg(20'000)
            ->Arg(40'000)
            ->Arg(80'000)
            ->Complexity(benchmark::oN)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
