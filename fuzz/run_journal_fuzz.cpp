// Any bytes as a run journal left by a crash: the reader takes only whole, checked records that
// follow one another, so reading just the part it accepted gives the same points, every
// repetition holds no more points than the first, and restoring what it read gives a workspace
// that writes out and loads again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "files/parameter_file.h"
#include "files/run_journal.h"
#include "files/run_recovery.h"
#include "fuzz_support.h"

using namespace kmx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const files::JournalContents j = files::ReadRunJournal(bytes);
    fuzz::Require(j.ValidBytes <= size, "the accepted part lies inside the bytes");
    const files::JournalContents again = files::ReadRunJournal(bytes.substr(0, j.ValidBytes));
    fuzz::Require(again.Points == j.Points && again.ValidBytes == j.ValidBytes,
                  "the accepted part reads alone as it read in the whole");
    fuzz::Require(j.Repetition >= 0 && j.Repetition <= engine::MaxRepetitions,
                  "repetitions within the ten lists");
    std::size_t points = 0;
    for (std::size_t r = 1; r < j.ErgList.size(); ++r) {
        fuzz::Require(j.ErgList[r].size() <= j.MessList.size(), "no point without its point text");
        points += j.ErgList[r].size();
    }
    fuzz::Require(points == j.Points, "every point counted once");

    fuzz::SilentPrompts prompts;
    auto ws = std::make_unique<engine::Workspace>();
    if (files::RestoreRun(*ws, j, prompts)) {
        fuzz::Require(ws->MessList == j.MessList, "the points restored as read");
        const std::string once = files::ParameterFileText(*ws);
        auto back = std::make_unique<engine::Workspace>();
        files::TextLineSource written(once);
        fuzz::Require(
            files::LoadParameterLines(*back, written, prompts) == files::LoadOutcome::Loaded,
            "a restored run saves and loads");
    }
    return 0;
}
