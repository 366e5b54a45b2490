// %NAME% expansion of texts holding 1,000, 10,000 and 100,000 references to %PATH%.
// Linear time shows as a steady time per reference and as the fitted complexity "N".
// The path-length limit would refuse the two larger texts, so they are expanded without
// it; the last case measures that refusal on the largest text.
//
//   build/bench/bench_path_expansion
#include <benchmark/benchmark.h>

#include <limits>
#include <string>

#include "core/env.hpp"

namespace {

std::string references(std::int64_t count) {
  std::string text;
  for (std::int64_t i = 0; i < count; ++i) text += "%PATH%;";
  return text;
}

void expand_path_references(benchmark::State& state) {
  const auto text = references(state.range(0));
  std::size_t length = 0;
  for (auto _ : state) {
    auto out = quorix::env::expand_percent_vars(text, std::numeric_limits<std::size_t>::max());
    if (!out) state.SkipWithError(out.error().c_str());
    length = out->size();
    benchmark::DoNotOptimize(out);
  }
  state.SetComplexityN(state.range(0));
  state.counters["per_reference"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["result_bytes"] = static_cast<double>(length);
}

void refuse_over_the_limit(benchmark::State& state) {
  const auto text = references(state.range(0));
  for (auto _ : state) {
    auto out = quorix::env::expand_percent_vars(text);
    if (out) state.SkipWithError("accepted a text over the limit");
    benchmark::DoNotOptimize(out);
  }
}

}  // namespace

BENCHMARK(expand_path_references)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(refuse_over_the_limit)->Arg(100'000)->Unit(benchmark::kMillisecond);
