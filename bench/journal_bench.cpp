// What the run journal costs per point of the hardware: one record (a point text and a SpikeList
// of 20 pairs) written and flushed to the disk, in a folder beside the working folder's files as
// in use. A point takes a second on the hardware (Mess1Dauer 1020 ms), so each one gets a flush of
// its own; the flush must stay far below that. "written only" leaves the flush out, to show where
// the time goes. (Simulated runs, whose flushes are grouped, are measured in run_bench.cpp.)
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "files/run_journal.h"
#include "platform/posix_file_ops.h"

namespace {

// Each reading a second after the one before: every point is a point of the hardware.
class SecondPerReading final : public kmx::Clock {
public:
    double NowDays() override { return (Seconds += 1.0) / 86400.0; }

private:
    double Seconds = 0.0;
};

class NoSync final : public kmx::files::FileOps {
public:
    int CreateNew(const std::string& path, std::optional<unsigned> p) override {
        return Real.CreateNew(path, p);
    }
    long Write(int h, const char* d, std::size_t n) override { return Real.Write(h, d, n); }
    int Sync(int) override { return 0; }
    int Close(int h) override { return Real.Close(h); }
    int Rename(const std::string& a, const std::string& b) override { return Real.Rename(a, b); }
    int Remove(const std::string& p) override { return Real.Remove(p); }
    void SyncFolder(const std::string&) override {}

private:
    kmx::platform::PosixFileOps Real;
};

std::string TwentyPairs() {
    std::string s;
    for (int i = 0; i < 20; ++i)
        s += std::to_string(17 + i * 23) + "," + std::to_string(1 + i % 3) + ";";
    return s;
}

void JournalPoint(benchmark::State& state, kmx::files::FileOps& ops) {
    std::string pattern = std::filesystem::current_path() / "kmx-journal-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no folder");
        return;
    }
    const std::string path = pattern + "/kalomedrix-messung.journal";
    kmx::SilentPrompts ask;
    auto ws = std::make_unique<kmx::engine::Workspace>();
    SecondPerReading clock;
    kmx::files::RunJournal journal(path, ops, ask, clock);
    journal.RunStarted(*ws);
    journal.RepetitionStarted(1);
    const std::string spikes = TwentyPairs();
    std::size_t k = 0;
    for (auto _ : state) journal.PointMeasured(1, ++k, "10000000;50000", spikes);
    state.SetItemsProcessed(static_cast<std::int64_t>(k));
    journal.RunEnded();
    std::filesystem::remove_all(pattern);
}

void BM_JournalPointFlushed(benchmark::State& state) {
    kmx::platform::PosixFileOps ops;
    JournalPoint(state, ops);
}
BENCHMARK(BM_JournalPointFlushed)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_JournalPointWrittenOnly(benchmark::State& state) {
    NoSync ops;
    JournalPoint(state, ops);
}
BENCHMARK(BM_JournalPointWrittenOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
