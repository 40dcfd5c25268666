// TEDS codec and chip sequences: CPU time per image and per chip read/write (the simulated box runs
// on virtual time, so the figures are the program's own work, not the line's).
#include "sim/simulated_line.h"
#include "sim/teds_box_device.h"
#include "sim/teds_factory.h"
#include "teds/teds_chip.h"
#include "teds/teds_files.h"
#include "teds/teds_model.h"

#include <benchmark/benchmark.h>

namespace {

// Decodes the same record on every iteration. r.SerialNr goes to DoNotOptimize so the decoded
// result is kept.
void DecodeImage(benchmark::State& state) {
    bp::TedsRecord r = bp::sim::MakeSimTedsRecord(1);
    for (auto _ : state) {
        bp::DecodeTedsImage(r);
        benchmark::DoNotOptimize(r.SerialNr);
    }
}
BENCHMARK(DecodeImage);

// Encodes the same record on every iteration. r.image goes to DoNotOptimize so the encoding is not
// discarded.
void EncodeImage(benchmark::State& state) {
    bp::TedsRecord r = bp::sim::MakeSimTedsRecord(1);
    for (auto _ : state) {
        bp::EncodeTedsImage(r);
        benchmark::DoNotOptimize(r.image);
    }
}
BENCHMARK(EncodeImage);

// The chip ID and unit are fixed arguments, so every iteration formats the same text.
void CsvSummary(benchmark::State& state) {
    const bp::TedsRecord r = bp::sim::MakeSimTedsRecord(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(bp::TedsCsvText(r, "14913C22000000B8", "mbar"));
}
BENCHMARK(CsvSummary);

// The sequences' user: says yes, shows nothing, does not wait.
class NullSide final : public bp::UserSide {
public:
    bool ask(const QString&) override { return true; }
    bool askLostData(const QString&) override { return true; }
    void message(const QString&) override {}
    bool askDownload(bp::DownloadQuestion) override { return true; }
    bp::OverwriteAnswer askOverwrite(const QString&) override {
        return bp::OverwriteAnswer::Overwrite;
    }
    QString chooseSaveFile(const bp::FileChoice&) override { return {}; }
    QString chooseOpenFile(const bp::FileChoice&) override { return {}; }
    void progress(int) override {}
    void busy(bool) override {}
    void pause(int) override {}
};

// Members are declared in the order they depend on each other: box takes clock, and model takes
// port and state. The line factory captures this, so each opened line talks to box on the same
// manual clock, and resolveDevice gives a fixed name without any port lookup.
struct Bench {
    bp::ManualClock clock;
    bp::sim::SimTedsBox box{clock};
    bp::AdapterPort port;
    bp::TedsState state;
    bp::TedsModel model{port, state};
    NullSide side;
    Bench() {
        bp::ApplyPortDefaults(port);
        port.clock = &clock;
        port.resolveDevice = [](std::int32_t) { return QStringLiteral("sim"); };
        port.lineFactory = [this] { return std::make_unique<bp::sim::SimulatedLine>(box, &clock); };
        box.setPacing(true);  // bytes take their time at 115200 baud (virtual)
    }
};

// No start value is subtracted here, so the per-read figure is the clock's final virtual
// milliseconds divided by the iterations: 500 ms over 10 reads shows 50 ms.
void ReadChip(benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
        if (b.model.readChip(b.side) != 1)
            state.SkipWithError("read failed");
    }
    state.counters["virtual_ms_per_read"] = benchmark::Counter(static_cast<double>(b.clock.nowMs()),
                                                               benchmark::Counter::kAvgIterations);
}
BENCHMARK(ReadChip);

// The chip is read once before timing, and start is taken after that read, so the counter holds
// only the virtual time of the writes.
void WriteChip(benchmark::State& state) {
    Bench b;
    b.model.readChip(b.side);
    const std::int64_t start = b.clock.nowMs();
    for (auto _ : state) {
        if (b.model.writeChip(b.side, {bp::TedsDateFromDays(10000), "AB", 1}) != 1)
            state.SkipWithError("write failed");
    }
    state.counters["virtual_ms_per_write"] = benchmark::Counter(
        static_cast<double>(b.clock.nowMs() - start), benchmark::Counter::kAvgIterations);
}
BENCHMARK(WriteChip);

}  // namespace

// Supplies main. No QApplication is created in this program.
BENCHMARK_MAIN();
