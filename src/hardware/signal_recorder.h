#pragma once
// Recording the spike input of a run: the audio callback only copies each period's input into a
// lock-free ring (Record); a writer thread of the recorder's own takes it from there and hands it
// to the signal's files (FLAC and index, files::SignalWriter). The ring holds RingSeconds of
// input; should the writer fall that far behind, the samples that do not fit are a gap: zeros in
// the file, a line in the index and a figure at the end, and the run goes on. Frames the audio
// system never delivered (a jump of the card's frame clock) are a gap too, so every sample of the
// file stays on the card's clock.
//
// A write that fails (a full disk) ends the recording, never the run: the callback stops
// copying, what was written stays readable, and the summary says why.
//
// The presentations: the device says when a presentation's window has ended (Presented, on its
// protocol side); the run says which point it was (PointMeasured, on the run's thread, always
// after the device's report of it). The two are paired in order within a pass of the device; a
// pass's presentations the run never took (the record after the last point) are dropped when the
// device stops.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/run_recorder.h"
#include "engine/spike_detector.h"
#include "files/signal_file.h"
#include "files/signal_index.h"
#include "hardware/sample_ring.h"
#include "hardware/spsc_ring.h"

namespace kmx::hardware {

class SignalRecorder {
public:
    static constexpr double RingSeconds = 4.0;

    using Summary = files::RecordingOutcome;

    SignalRecorder() = default;
    ~SignalRecorder();
    SignalRecorder(const SignalRecorder&) = delete;
    SignalRecorder& operator=(const SignalRecorder&) = delete;

    // Starts recording into the writer from the next period on; header.SampleRate must be set.
    // A recording under way is stopped first.
    void Start(std::unique_ptr<files::SignalWriter> writer, files::SignalIndex header);
    // Stops, writes what is left and the index's end, and closes the files.
    Summary Stop();
    bool Recording() const { return Armed.load(); }
    // The device's sample rate, once its host has started.
    void SetSampleRate(double rate) { Rate = rate; }
    double SampleRate() const { return Rate; }

    // Real-time side: the input of frames [frame, frame + count) on the engine's clock. Copies
    // only: no allocation, lock or system call.
    void Record(const float* in, std::uint64_t frame, std::uint32_t count) noexcept;

    // Device side: a presentation's window has ended (frames on the engine's clock).
    void Presented(const engine::PresentationFrames& frames, int replays, std::uint64_t spoiledFrom,
                   std::uint64_t spoiledTo);
    void PassEnded();
    // Run side: the point the device's next unclaimed presentation was.
    void PointMeasured(int repetition, std::size_t point, const std::string& pointText);
    // Run side: the device's next unclaimed presentation was thrown away (a point played again
    // because the run came late); the index leaves it out.
    void PresentationDiscarded();

    // Samples in the ring not yet taken by the writer.
    std::size_t Backlog() const { return Ring ? Ring->Pushed() - Ring->Popped() : 0; }
    // The writer's pause between rounds; tests shorten it, or stall the writer to fill the ring.
    void SetWriterPauseMs(int ms) { PauseMs = ms; }

private:
    struct Gap {
        std::size_t At = 0;  // ring position before which it lies
        std::uint64_t Frames = 0;
    };
    struct Pending {
        engine::PresentationFrames Frames;
        int Replays = 0;
        std::uint64_t SpoiledFrom = 0, SpoiledTo = 0;
    };

    void WriterLoop();
    bool DrainOnce(bool final);
    bool FlushGap() noexcept;
    void Fail(int error);

    // Shared.
    std::unique_ptr<SampleRing> Ring;
    SpscRing<Gap, 256> Gaps;
    std::atomic<bool> Armed{false};
    std::atomic<bool> Active{false};
    std::atomic<std::uint32_t> Session{0};
    std::atomic<bool> HasFirst{false};
    std::atomic<std::uint64_t> FirstFrame{0};

    // Real-time side only.
    std::uint32_t SeenSession = 0;
    bool Begun = false;
    std::uint64_t NextFrame = 0;
    std::uint64_t PendingGap = 0;

    // Writer thread (and Stop, after it has joined).
    std::unique_ptr<files::SignalWriter> Writer;
    files::SignalIndex Header;
    std::thread Thread;
    std::vector<float> Buffer;
    std::optional<Gap> NextGap;
    std::uint64_t Written = 0;
    std::uint64_t Lost = 0;
    bool Broken = false;
    int Error = 0;
    std::uint64_t BrokenAt = 0;
    int PauseMs = 20;

    std::atomic<double> Rate{0.0};

    // Between the device, the run and the writer.
    std::mutex Lock;
    std::condition_variable Wake;
    bool Stopping = false;
    std::deque<Pending> Unclaimed;
    std::string IndexLines;
};

// The recording of one run as the run reports itself: started with the run, each point paired
// with its presentation, ended with the run. `Recorder` says where the device's recorder is when
// the run starts (none: nothing is recorded); `MakeWriter` opens the files.
class SignalRunRecorder final : public engine::RunRecorder {
public:
    using RecorderOf = std::function<SignalRecorder*()>;
    // Null, with the system's reason in error, when the files cannot be made.
    using WriterMaker = std::function<std::unique_ptr<files::SignalWriter>(
        const files::SignalIndex& header, int& error)>;

    SignalRunRecorder(RecorderOf recorder, WriterMaker makeWriter, files::SignalIndex header)
        : Find(std::move(recorder)), Make(std::move(makeWriter)), Header(std::move(header)) {}

    void RunStarted(const engine::Workspace& ws) override;
    void RepetitionStarted(int) override {}
    void PointMeasured(int r, std::size_t k, const std::string& pointText,
                       const std::string& spikeList) override;
    void PresentationDiscarded() override {
        if (Current != nullptr) Current->PresentationDiscarded();
    }
    void RunEnded() override;

    // After RunEnded.
    const SignalRecorder::Summary& Result() const { return Done; }
    // Why the files could not be made, when they could not.
    int OpenError() const { return OpenFailed; }

private:
    RecorderOf Find;
    WriterMaker Make;
    files::SignalIndex Header;
    SignalRecorder* Current = nullptr;
    SignalRecorder::Summary Done;
    int OpenFailed = 0;
};

}  // namespace kmx::hardware
