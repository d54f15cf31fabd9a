/*
 * Moves a device's input from the real-time audio callback to a file without blocking the
 * callback. Record pushes samples into Ring and gap records into Gaps; a writer thread started by
 * Start wakes every PauseMs, drains both through DrainOnce into the SignalWriter, appends queued
 * index lines and syncs about once a second. Presentation reports from the device (Presented) wait
 * in Unclaimed under Lock until the run names their point (PointMeasured) or drops them. Stop
 * disarms the callback, waits out a running Record, joins the thread, drains the rest and writes
 * the index's end line. SignalRunRecorder ties one such recording to one run's start and end.
 */
#include "hardware/signal_recorder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>

namespace kmx::hardware {

namespace {

// Frames per Write call, and the size of the zero block gaps are written from: 16384 samples.
constexpr std::size_t WriteBlock = 1 << 14;
// What was written goes to the disk about this often: a power cut costs at most this much.
constexpr auto SyncEvery = std::chrono::seconds(1);

}  // namespace

SignalRecorder::~SignalRecorder() {
    // With no recording under way, Stop returns at once; otherwise the files are finished here.
    Stop();
}

void SignalRecorder::Start(std::unique_ptr<files::SignalWriter> writer, files::SignalIndex header) {
    // Closing any earlier recording first joins its thread before the fields it shares are reset
    // below.
    Stop();
    // Ring capacity is the rate times RingSeconds, with the rate held at least 1: 48000 Hz gives
    // 192000 samples, and a rate of 0 gives 4.
    const auto wanted =
        static_cast<std::size_t>(std::ceil(std::max(1.0, header.SampleRate) * RingSeconds));
    // Made while the callback copies nothing; kept for later runs of the same device.
    if (!Ring || Ring->Size() < wanted) Ring = std::make_unique<SampleRing>(wanted);
    Writer = std::move(writer);
    Header = std::move(header);
    // One buffer serves both ring pops and gap zeros.
    Buffer.assign(WriteBlock, 0.0f);
    NextGap.reset();
    Written = 0;
    Lost = 0;
    Broken = false;
    Error = 0;
    BrokenAt = 0;
    {
        std::lock_guard guard(Lock);
        Stopping = false;
        Unclaimed.clear();
        IndexLines.clear();  // the writer began the index with its header
    }
    // HasFirst is cleared before Armed is set, so Presented ignores reports until Record has
    // stored this recording's first frame.
    HasFirst = false;
    // A changed Session tells Record, on its next call, to reset its own fields (Begun,
    // PendingGap) and take a new first frame.
    Session.fetch_add(1);
    // Armed goes up only after every field above is ready; Record does nothing before it.
    Armed.store(true);
    Thread = std::thread([this] { WriterLoop(); });
}

void SignalRecorder::Record(const float* in, std::uint64_t frame, std::uint32_t count) noexcept {
    // Active before Armed is read, and Stop clears Armed before it waits for Active: a call that
    // saw Armed set is waited for.
    Active.store(true);
    if (!Armed.load()) {
        Active.store(false);
        return;
    }
    const std::uint32_t session = Session.load(std::memory_order_relaxed);
    // A Session differing from the last one seen means a new Start: the callback's own fields
    // still belong to the old recording.
    if (session != SeenSession) {
        SeenSession = session;
        Begun = false;
        PendingGap = 0;
    }
    // The first call of a recording fixes sample zero of the file; FirstFrame is stored before
    // HasFirst's release so Presented reads it after its acquire.
    if (!Begun) {
        Begun = true;
        NextFrame = frame;
        FirstFrame.store(frame, std::memory_order_relaxed);
        HasFirst.store(true, std::memory_order_release);
    }
    // Frames the audio system never delivered.
    if (frame > NextFrame) PendingGap += frame - NextFrame;
    // Example: the last call covered frames 1000 to 1255, so NextFrame is 1256; a call at frame
    // 1300 adds 44 to PendingGap. A frame at or before NextFrame adds nothing.
    NextFrame = frame + count;
    // While an earlier gap cannot be queued (Gaps full), this period is not pushed but counted
    // into the gap, so the ring never holds samples that come after an unreported gap.
    if (PendingGap > 0 && !FlushGap()) {
        PendingGap += count;
    } else {
        // Push may take fewer than count when the ring is full; the rest becomes a gap at the
        // ring's new end, and if it cannot be queued it stays in PendingGap for the next call or
        // for Stop.
        const std::size_t taken = Ring->Push(in, count);
        if (taken < count) {
            PendingGap += count - taken;
            FlushGap();
        }
    }
    // Cleared only after every use of Ring and Gaps, so Stop may drain once it reads false.
    Active.store(false);
}

bool SignalRecorder::FlushGap() noexcept {
    // The gap lies at the ring's current push count, so the writer puts its zeros before every
    // sample pushed after it; false, with PendingGap kept, when the 256-slot queue is full.
    if (!Gaps.TryPush({Ring->Pushed(), PendingGap})) return false;
    PendingGap = 0;
    return true;
}

void SignalRecorder::Presented(const engine::PresentationFrames& frames, int replays,
                               std::uint64_t spoiledFrom, std::uint64_t spoiledTo) {
    // Reports before the recording armed, or before its first frame is known, have no place on the
    // file's timeline.
    if (!Armed.load() || !HasFirst.load(std::memory_order_acquire)) return;
    const std::uint64_t first = FirstFrame.load(std::memory_order_relaxed);
    if (frames.StartFrame < first) return;  // begun before the recording
    Pending p;
    p.Frames = frames;
    // Engine frames become file positions: with FirstFrame 5000, a window starting at frame 5480
    // begins at sample 480.
    p.Frames.StartFrame -= first;
    p.Replays = replays;
    // A spoiled range is kept only when it is not empty and does not start before the recording;
    // otherwise both ends stay 0.
    if (spoiledTo > spoiledFrom && spoiledFrom >= first) {
        p.SpoiledFrom = spoiledFrom - first;
        p.SpoiledTo = spoiledTo - first;
    }
    std::lock_guard guard(Lock);
    Unclaimed.push_back(p);
}

void SignalRecorder::PassEnded() {
    std::lock_guard guard(Lock);
    // Presentations of the ended pass that no point claimed are dropped, so the next pass's first
    // report pairs with its first point.
    Unclaimed.clear();
}

void SignalRecorder::PointMeasured(int repetition, std::size_t point,
                                   const std::string& pointText) {
    std::lock_guard guard(Lock);
    if (Unclaimed.empty()) return;  // its window never ended on the device: no signal
    // Pairing is strictly in order: the oldest unclaimed presentation is this point's.
    const Pending p = Unclaimed.front();
    Unclaimed.pop_front();
    files::SignalPresentation line;
    line.Repetition = repetition;
    line.Point = point;
    line.PointText = pointText;
    line.Frames = p.Frames;
    line.Replays = p.Replays;
    line.SpoiledFrom = p.SpoiledFrom;
    line.SpoiledTo = p.SpoiledTo;
    // The line waits in IndexLines for the writer thread's next round.
    IndexLines += files::SignalPresentationLine(line);
}

void SignalRecorder::PresentationDiscarded() {
    std::lock_guard guard(Lock);
    // Dropping the oldest keeps later reports paired with their points; an empty queue is left as
    // it is.
    if (!Unclaimed.empty()) Unclaimed.pop_front();
}

void SignalRecorder::Fail(int error) {
    // Only the first failure counts: its error and position are kept.
    if (Broken) return;
    Broken = true;
    Error = error != 0 ? error : Writer->SystemError();
    // Callers add the failed block to Written only after this, so BrokenAt counts just the blocks
    // that were written.
    BrokenAt = Written;
    // The callback stops copying; the run goes on.
    Armed.store(false);
}

bool SignalRecorder::DrainOnce(bool final) {
    bool moved = false;
    for (;;) {
        // Only one gap is held in NextGap at a time, so gaps are written in the order Record
        // queued them.
        if (!NextGap) {
            Gap gap;
            if (Gaps.TryPop(gap)) NextGap = gap;
        }
        std::size_t limit = Buffer.size();
        const std::size_t popped = Ring->Popped();
        if (NextGap) {
            // The ring has been popped up to the gap's position, so the gap goes now, before the
            // samples that follow it.
            if (NextGap->At <= popped) {
                // The gap's zeros keep the later samples on the card's clock.
                std::uint64_t left = NextGap->Frames;
                // After a failure the gap only counts in Lost; nothing more is written.
                if (!Broken) {
                    {
                        std::lock_guard guard(Lock);
                        // The index records the gap at the file position where it starts, with its
                        // length.
                        IndexLines += files::SignalGapLine({Written, left});
                    }
                    // Buffer still holds the last popped samples, so it is zeroed before gaps are
                    // written from it.
                    std::fill(Buffer.begin(), Buffer.end(), 0.0f);
                    while (left > 0 && !Broken) {
                        // Example: a 40000-frame gap is written as blocks of 16384, 16384 and
                        // 7232.
                        const auto n =
                            static_cast<std::size_t>(std::min<std::uint64_t>(left, Buffer.size()));
                        if (!Writer->Write(Buffer.data(), n)) Fail(0);
                        Written += n;
                        left -= n;
                    }
                }
                Lost += NextGap->Frames;
                NextGap.reset();
                moved = true;
                continue;
            }
            // Popping stops at a pending gap: popped 1000 and a gap at 1500 limit this pop to 500
            // samples.
            limit = std::min(limit, NextGap->At - popped);
        }
        const std::size_t n = Ring->Pop(Buffer.data(), limit);
        if (n == 0) break;
        moved = true;
        if (!Broken) {
            if (!Writer->Write(Buffer.data(), n)) Fail(0);
            Written += n;
        }
        // Outside final, a short pop means the ring is empty for now; final goes on until Pop
        // returns 0.
        if (!final && n < limit) break;
    }
    return moved;
}

void SignalRecorder::WriterLoop() {
    auto lastSync = std::chrono::steady_clock::now();
    for (;;) {
        bool stopping;
        {
            std::unique_lock guard(Lock);
            // Waits PauseMs or until Stop sets Stopping; the round below runs either way, so the
            // round that sees Stopping still drains and writes index lines.
            Wake.wait_for(guard, std::chrono::milliseconds(PauseMs), [this] { return Stopping; });
            stopping = Stopping;
        }
        DrainOnce(false);
        std::string lines;
        {
            std::lock_guard guard(Lock);
            // The lines are taken out under Lock and written outside it, so the device and run
            // threads never wait on the disk.
            lines.swap(IndexLines);
        }
        if (!lines.empty() && !Broken && !Writer->AppendIndex(lines)) Fail(0);
        const auto now = std::chrono::steady_clock::now();
        // Data reaches the disk at most once per SyncEvery, and not at all after a failure.
        if (!Broken && now - lastSync >= SyncEvery) {
            if (!Writer->Sync()) Fail(0);
            lastSync = now;
        }
        if (stopping) break;
    }
}

SignalRecorder::Summary SignalRecorder::Stop() {
    if (!Thread.joinable()) return {};
    // Disarming first and then waiting for Active leaves no Record call touching Ring or Gaps when
    // the final drain runs on this thread.
    Armed.store(false);
    while (Active.load()) std::this_thread::yield();
    {
        std::lock_guard guard(Lock);
        Stopping = true;
    }
    Wake.notify_all();
    Thread.join();
    // What the callback left in the ring, and a gap it could not hand over.
    DrainOnce(true);
    // A gap Record kept back because Gaps was full is placed at the ring's end and written too, so
    // Lost includes it.
    if (PendingGap > 0) {
        NextGap = Gap{Ring->Pushed(), PendingGap};
        PendingGap = 0;
        DrainOnce(true);
    }
    std::string lines;
    {
        std::lock_guard guard(Lock);
        lines.swap(IndexLines);
        // Presentations never claimed by a point go with the recording.
        Unclaimed.clear();
    }
    if (!Broken) {
        // The end line carries the totals and is written only when nothing failed.
        lines += files::SignalEndLine(Written, Lost);
        if (!Writer->AppendIndex(lines)) Fail(0);
    }
    if (!Broken && !Writer->Finish()) Fail(0);
    // A broken writer still gets Finish, so its encoder ends and its files close; the result is
    // not used.
    if (Broken) Writer->Finish();
    Summary summary;
    summary.Recorded = true;
    summary.SampleRate = Header.SampleRate;
    summary.Samples = Written;
    summary.LostSamples = Lost;
    summary.Failed = Broken;
    summary.SystemError = Error;
    summary.FailedAtSample = BrokenAt;
    Writer.reset();
    return summary;
}

void SignalRunRecorder::RunStarted(const engine::Workspace&) {
    // Each run starts with an empty result.
    Done = {};
    OpenFailed = 0;
    Current = Find ? Find() : nullptr;
    // No recorder, or one whose host has given no sample rate yet, means the run records nothing.
    if (Current == nullptr || Current->SampleRate() <= 0.0) {
        Current = nullptr;
        return;
    }
    files::SignalIndex header = Header;
    header.SampleRate = Current->SampleRate();
    int error = 0;
    std::unique_ptr<files::SignalWriter> writer = Make(header, error);
    if (!writer) {
        // A maker that fails without a reason is reported as EIO, so OpenError is never 0 after a
        // failure.
        OpenFailed = error != 0 ? error : EIO;
        Done.OpenError = OpenFailed;
        Current = nullptr;
        return;
    }
    Current->Start(std::move(writer), header);
}

void SignalRunRecorder::PointMeasured(int r, std::size_t k, const std::string& pointText,
                                      const std::string&) {
    if (Current != nullptr) Current->PointMeasured(r, k, pointText);
}

void SignalRunRecorder::RunEnded() {
    // Done keeps the summary of the last run that recorded; a run that recorded nothing leaves it
    // at its default.
    if (Current != nullptr) Done = Current->Stop();
    Current = nullptr;
}

}  // namespace kmx::hardware
