// Loading and saving a large parameter file: 10000 points x 10 repetitions, 20 pairs per
// response (about 110000 lines, 16 MB). Items are lines of the file.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/plan.h"
#include "files/nwb_export.h"
#include "files/parameter_file.h"
#include "platform/hdf5_writer.h"
#include "platform/posix_file_ops.h"

namespace {

using kmx::engine::Workspace;

class NoPrompts final : public kmx::Prompts {
public:
    void Message(const kmx::Text& caption, const kmx::Text& text) override {
        throw std::runtime_error(caption.German() + ": " + text.German());
    }
    bool YesNo(const kmx::Text&, const kmx::Text&) override { return false; }
    std::optional<std::string> Input(const kmx::Text&, const kmx::Text&,
                                     const std::string&) override {
        return std::nullopt;
    }
};

// Builds the same measurement at every call: a 100 x 100 grid, 10 repetitions and 20 pairs per
// response, all drawn from a linear congruential sequence seeded with 1, so every benchmark in
// this file reads identical data.
Workspace LargeMeasurement() {
    Workspace ws;
    ws.XStart = ws.YStart = 1000;
    ws.XStep = ws.YStep = 1000;
    ws.XStop = ws.YStop = 100000;  // 100 x 100 points
    ws.MessList = kmx::engine::BuildPlan(ws).Points;
    ws.MAnzWieder = 10;
    unsigned seed = 1;
    for (int r = 1; r <= 10; ++r) {
        for (std::size_t i = 0; i < ws.MessList.size(); ++i) {
            std::string response;
            int t = 0;
            for (int k = 0; k < 20; ++k) {
                // One linear congruential step per pair; the time and the count below take
                // different bits of the same new seed.
                seed = seed * 1103515245u + 12345u;
                // Each pair adds 1 to 40 to the time, so the times in a response strictly increase
                // and the 20th lies between 20 and 800.
                t += 1 + static_cast<int>((seed >> 16) % 40);
                // The count is 1 + a remainder of 3, so it is 1, 2 or 3.
                response += std::to_string(t) + "," + std::to_string(1 + (seed >> 8) % 3) + ";";
            }
            ws.ErgList[static_cast<std::size_t>(r)].push_back(response);
        }
    }
    // Called only after all 10 lists are filled, so the maxima cover every repetition.
    kmx::engine::RecomputeMaxima(ws);
    return ws;
}

// Counts newline characters, so a last line without one is not counted.
std::int64_t LineCount(const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
}

std::string TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kmx-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX inside pattern's own buffer, so pattern then names the new
    // folder; when it fails, the working folder "." is used instead.
    return ::mkdtemp(pattern.data()) ? pattern : ".";
}

void BM_ParameterFileText(benchmark::State& state) {
    const Workspace ws = LargeMeasurement();
    std::int64_t lines = 0;
    for (auto _ : state) {
        std::string text = kmx::files::ParameterFileText(ws);
        // Counted on every pass, but only the last pass's count feeds the items and the "lines"
        // counter.
        lines = LineCount(text);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["lines"] = static_cast<double>(lines);
}

// The whole save: text, checked writes, fsync and rename.
void BM_SaveParameterFile(benchmark::State& state) {
    const Workspace ws = LargeMeasurement();
    const std::string folder = TempFolder();
    const std::string path = folder + "/large.KMX";
    NoPrompts prompts;
    kmx::platform::PosixFileOps ops;
    for (auto _ : state) kmx::files::WriteParameterFile(ws, path, prompts, ops);
    // The text is made again after the loop, outside the timing, only to count its lines.
    state.SetItemsProcessed(state.iterations() * LineCount(kmx::files::ParameterFileText(ws)));
    std::filesystem::remove_all(folder);
}

void BM_LoadParameterFile(benchmark::State& state) {
    const Workspace saved = LargeMeasurement();
    const std::string folder = TempFolder();
    const std::string path = folder + "/large.KMX";
    NoPrompts prompts;
    kmx::platform::PosixFileOps ops;
    // Written once before the loop; each pass then loads into a fresh Workspace so nothing carries
    // over from the pass before.
    kmx::files::WriteParameterFile(saved, path, prompts, ops);
    for (auto _ : state) {
        Workspace ws;
        kmx::files::LoadParameterFile(ws, path, prompts);
        // Keeps the load's result alive so the loop body cannot be dropped as unused.
        benchmark::DoNotOptimize(ws.MaxSpikeCount);
    }
    state.SetItemsProcessed(state.iterations() * LineCount(kmx::files::ParameterFileText(saved)));
    std::filesystem::remove_all(folder);
}

// The NWB export of the same measurement (100 x 100 points x 10 repetitions, 100000 trials,
// about 4 million spikes, a file of 60 MB): content, the HDF5 file in memory, the safe write.
// The goal: within 1 s.
void BM_ExportNwb(benchmark::State& state) {
    const Workspace ws = LargeMeasurement();
    const std::string folder = TempFolder();
    const std::string path = folder + "/large.nwb";
    NoPrompts prompts;
    kmx::platform::PosixFileOps ops;
    kmx::platform::Hdf5Writer writer;
    for (auto _ : state)
        if (!kmx::files::ExportNwb(ws, "", path, {}, prompts, ops, writer,
                                   kmx::files::Overwrite::Always))
            state.SkipWithError("the export failed");
    // Size of the file the last pass wrote, in units of 10^6 bytes.
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    std::filesystem::remove_all(folder);
}

// Its parts: what the file holds (core), and that with the HDF5 file made in memory.
void BM_NwbFileContent(benchmark::State& state) {
    const Workspace ws = LargeMeasurement();
    // The session is made once, before the timing, so only the content is measured.
    const auto session = *kmx::files::NwbSessionFor({}, "", std::chrono::system_clock::now());
    for (auto _ : state) {
        auto content = kmx::files::NwbFileContent(ws, {}, session, kmx::files::RandomUuid4);
        benchmark::DoNotOptimize(content);
    }
}

void BM_NwbFileImage(benchmark::State& state) {
    const Workspace ws = LargeMeasurement();
    const auto session = *kmx::files::NwbSessionFor({}, "", std::chrono::system_clock::now());
    kmx::platform::Hdf5Writer writer;
    for (auto _ : state) {
        const auto content = kmx::files::NwbFileContent(ws, {}, session, kmx::files::RandomUuid4);
        std::string error;
        // The HDF5 file is built in memory only; on failure the result is empty and the pass is
        // marked as an error.
        auto image = writer.FileImage(*content, error);
        if (!image) state.SkipWithError("the HDF5 library refused");
        benchmark::DoNotOptimize(image);
    }
}

}  // namespace

BENCHMARK(BM_NwbFileContent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NwbFileImage)->Unit(benchmark::kMillisecond);
// Real time for the benchmarks that write to the disk, since waiting on the disk is part of their
// cost.
BENCHMARK(BM_ExportNwb)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParameterFileText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveParameterFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadParameterFile)->Unit(benchmark::kMillisecond)->UseRealTime();
