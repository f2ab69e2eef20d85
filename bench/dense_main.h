// The shared entry of the dense benchmarks: the pool with every core, and --isa=plain|avx2|avx512 to run
// the kernels of a lesser instruction set for comparison.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

#include "core/isa.h"
#include "core/workers.h"

inline int all_threads() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

inline void choose_isa(int& argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--isa=", 0) != 0) continue;
    const std::string name = arg.substr(6);
    const ph::Isa isa = name == "plain" ? ph::Isa::plain : name == "avx2" ? ph::Isa::avx2 : ph::Isa::avx512;
    if (!ph::select_isa(isa)) std::fprintf(stderr, "instruction set %s not available\n", name.c_str());
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    --i;
  }
}

inline int dense_bench_main(int argc, char** argv) {
  choose_isa(argc, argv);
  ph::install_pool(all_threads());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
