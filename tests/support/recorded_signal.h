#pragma once
// A run through the audio interface as it lies on the disk: two points measured twice at
// 10 kHz, its data file, its FLAC signal and the presentations' index beside it. Each
// presentation holds a large spike (0.8 of full scale) at 20 ms and a small one (0.3) at 40 ms;
// the run counted with +0.5, so its responses hold the large spike only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/workspace.h"
#include "files/parameter_file.h"
#include "files/signal_index.h"
#include "platform/flac_signal.h"
#include "platform/posix_file_ops.h"

namespace kmx::testing {

struct RecordedSignalRun {
    static constexpr double Rate = 10000.0;
    static constexpr std::uint64_t Cycle = 1000;  // 100 ms
    static constexpr std::uint64_t Latency = 50;  // 5 ms

    // The data in memory as the run left them (sine 1 counted from 5 ms to 75 ms).
    static void Fill(engine::Workspace& ws) {
        engine::ResetToDefaults(ws);
        ws.MessList = {"5000000;5000", "10000000;5000"};
        ws.MAnzWieder = 2;
        for (std::size_t r = 1; r <= 2; ++r) ws.ErgList[r] = {"20,1;", "20,1;"};
        engine::RecomputeMaxima(ws);
    }

    // The signal and its index at signalPath; false when it could not be written.
    static bool WriteSignal(const std::string& signalPath, const engine::Workspace& ws) {
        files::SignalIndex index;
        index.SampleRate = Rate;
        index.SpikeThreshold = 0.5;
        std::vector<float> samples(100 + 4 * Cycle + 200, 0.0f);
        std::vector<files::SignalPresentation> presentations;
        for (std::size_t j = 0; j < 4; ++j) {
            files::SignalPresentation p;
            p.Repetition = static_cast<int>(1 + j / 2);
            p.Point = j % 2 + 1;
            p.PointText = ws.MessList[j % 2];
            p.Frames = {100 + j * Cycle, Cycle, Latency, 0.0};
            presentations.push_back(p);
            for (const auto& [height, ms] : {std::pair{0.8f, 20}, std::pair{0.3f, 40}}) {
                const std::uint64_t at = p.Frames.StartFrame + Latency + ms * 10 + 2;
                for (int i = 0; i < 3; ++i) samples[at + i] = height;
            }
        }
        int error = 0;
        auto writer = platform::CreateSignalFiles(signalPath, index, error);
        std::string lines;
        for (const auto& p : presentations) lines += files::SignalPresentationLine(p);
        lines += files::SignalEndLine(samples.size(), 0);
        return writer && writer->Write(samples.data(), samples.size()) &&
               writer->AppendIndex(lines) && writer->Finish();
    }

    // The data file at dataPath, its signal beside it; false when they could not be written.
    static bool WriteFiles(const std::string& dataPath) {
        auto ws = std::make_unique<engine::Workspace>();
        Fill(*ws);
        platform::PosixFileOps fileOps;
        struct Quiet final : Prompts {
            void Message(const Text&, const Text&) override {}
            bool YesNo(const Text&, const Text&) override { return false; }
            std::optional<std::string> Input(const Text&, const Text&,
                                             const std::string&) override {
                return std::nullopt;
            }
        } quiet;
        return files::WriteParameterFile(*ws, dataPath, quiet, fileOps) &&
               WriteSignal(files::SignalPathFor(dataPath), *ws);
    }
};

}  // namespace kmx::testing
