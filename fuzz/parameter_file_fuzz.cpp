// Any bytes as a parameter file (and as a command file: the same interpreter). Besides crashes
// and undefined behaviour it checks that nothing addresses more than the ten result lists, that
// only finite numbers come in, that what was read writes out and reads back to the same text,
// and that the exports complete.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/spike_list.h"
#include "files/exports.h"
#include "files/parameter_file.h"
#include "fuzz_support.h"

using namespace kmx;

namespace {

bool AllFinite(const engine::Workspace& ws) {
    const double values[] = {ws.XStart, ws.XStep,   ws.XStop,   ws.YStart,    ws.YStep,
                             ws.YStop,  ws.MXStart, ws.MXStep,  ws.MXStop,    ws.MYStart,
                             ws.MYStep, ws.MYStop,  ws.LogSkal, ws.Mess1Dauer};
    for (double v : values)
        if (!std::isfinite(v)) return false;
    for (double v : ws.Params.Value)
        if (!std::isfinite(v)) return false;
    for (double v : ws.MParams.Value)
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzz::SilentPrompts prompts;
    engine::Workspace ws;
    files::TextLineSource source(text);
    if (files::LoadParameterLines(ws, source, prompts) == files::LoadOutcome::Loaded)
        fuzz::Require(source.AtEnd(), "the loader read to the end");
    fuzz::Require(ws.MAnzWieder >= 0 && ws.MAnzWieder <= engine::MaxRepetitions,
                  "MAnzWieder within the ten lists");
    fuzz::Require(ws.ErgList[0].empty(), "ErgList[0] never used");
    fuzz::Require(AllFinite(ws), "only finite numbers read");

    const std::string once = files::ParameterFileText(ws);
    engine::Workspace again = ws;
    files::TextLineSource written(once);
    fuzz::Require(files::LoadParameterLines(again, written, prompts) == files::LoadOutcome::Loaded,
                  "a written file loads");
    fuzz::Require(files::ParameterFileText(again) == once, "write, read, write is stable");

    // The exports read the same lists; keep the files small enough for the fuzzer's memory.
    if (ws.MaxSpikeCount < 1000) {
        files::MatlabExportText(ws, "/fuzz.mtx");
        files::PlainExportText(ws, true, true);
        files::PlainExportText(ws, false, false);
    }
    std::size_t spikes = 0;
    for (const auto& list : ws.ErgList)
        for (const auto& e : list)
            spikes += static_cast<std::size_t>(std::max(0, engine::SpikeCount(e)));
    if (spikes < 10000) files::Spike2ExportText(ws);
    return 0;
}
