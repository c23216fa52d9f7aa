// Micro-benchmarks of the document's work on a 24 MB text of parameter lines
// held in memory: reading (finding the marker lines, counting the others),
// writing (reading the text again, to an output that discards its bytes in
// 1 MiB pieces, like the file output does), the "1.0" conversion, and the
// byte sum. Disk and page-cache effects stay out, so these show what the
// code itself costs.
#include <benchmark/benchmark.h>

#include <string>

#include "pid/Checksum.h"
#include "pid/PidFile.h"
#include "tests/support/MemoryStreams.h"

namespace {

// Lines like the benchmark corpus's, about 24 bytes with CR LF.
std::string Body(size_t bytes) {
  std::string text;
  text.reserve(bytes + 64);
  unsigned state = 12345;
  while (text.size() < bytes) {
    state = state * 1103515245u + 12345u;
    text += "joint" + std::to_string(state >> 28) + ".offset=" + std::to_string((state >> 8) % 100000) + "\r\n";
  }
  return text;
}

const std::string& Version11() {
  static const std::string text = "Robot-Key: B1\r\nPid-Version: 1.1\r\n" + Body(24000000) + "Checksum: 1";
  return text;
}

const std::string& Version10() {
  static const std::string text = Body(24000000);
  return text;
}

class DiscardingOutput : public TextOutput {
 public:
  DiscardingOutput() : TextOutput(1 << 20) {}

 protected:
  bool Drain(std::string_view bytes) override {
    benchmark::DoNotOptimize(bytes.data());
    return true;
  }
};

void Read(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    state.PauseTiming();
    MemoryTextInput in(text);
    PidFile document("B1.pid");
    state.ResumeTiming();
    in >> document;
    benchmark::DoNotOptimize(document.lines.Count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void Write(benchmark::State& state, const std::string& text) {
  MemoryTextInput in(text);
  PidFile document("B1.pid");
  in >> document;
  for (auto _ : state) {
    DiscardingOutput out;
    out << document;
    out.Flush();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ReadVersion11(benchmark::State& state) { Read(state, Version11()); }
void BM_WriteVersion11(benchmark::State& state) { Write(state, Version11()); }
void BM_ReadVersion10(benchmark::State& state) { Read(state, Version10()); }
void BM_WriteVersion10(benchmark::State& state) { Write(state, Version10()); }

void BM_ByteSum(benchmark::State& state) {
  const std::string& text = Version11();
  for (auto _ : state) benchmark::DoNotOptimize(ByteSum(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_ReadVersion11)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteVersion11)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadVersion10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteVersion10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByteSum)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
