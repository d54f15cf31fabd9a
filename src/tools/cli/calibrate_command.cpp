// kmx calibrate mic|speaker|verify: the speaker measured through the audio interface with a
// measurement microphone on one of its inputs (calibration/speaker_sweep.h), on JACK.
#include <csignal>
#include <cstdio>
#include <iostream>

#include "calibrate_options.h"
#include "calibration/calibration_file.h"
#include "cli_support.h"
#include "common/number_text.h"
#include "engine/hardware_test.h"
#include "hardware/sweep_recorder.h"
#include "platform/jack/jack_audio_host.h"
#include "platform/posix_file_ops.h"

namespace kmx::cli {

namespace {

// The flag that the SIGINT handler sets; it is non-null only while an InterruptStops object
// exists.
std::atomic<bool>* StopTarget = nullptr;

extern "C" void OnCalibrateInterrupt(int) {
    // The handler only stores to the atomic flag and then restores the default action, so a second
    // Ctrl-C ends the program the default way while the sweep is still stopping.
    if (StopTarget != nullptr) StopTarget->store(true);
    std::signal(SIGINT, SIG_DFL);
}

// Ctrl-C stops the sweep as the dialog's stop does.
class InterruptStops {
public:
    // StopTarget is set before sigaction installs the handler, so the first Ctrl-C already reaches
    // the flag; the earlier action is kept in Previous.
    explicit InterruptStops(std::atomic<bool>& flag) {
        StopTarget = &flag;
        struct sigaction action {};
        action.sa_handler = OnCalibrateInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &Previous);
    }
    // The earlier action is restored first and the target cleared after, so the handler is never
    // left installed with a pointer to a destroyed flag.
    ~InterruptStops() {
        sigaction(SIGINT, &Previous, nullptr);
        StopTarget = nullptr;
    }
    InterruptStops(const InterruptStops&) = delete;
    InterruptStops& operator=(const InterruptStops&) = delete;

private:
    struct sigaction Previous {};
};

void Say(const Text& text) {
    std::cerr << InMessageLanguage(text) << '\n';
}

std::string Fixed(double v, int decimals) {
    return FormatFixed(v, decimals);
}

// One line per frequency: Hz, dB SPL measured, the correction (speaker) or the deviation from
// the nominal level (verify), SNR in dB, THD in %, and "marked" / "off" where it applies.
void PrintPoints(const std::vector<calibration::SweepPoint>& points,
                 const engine::CalibrationTable* table, double nominalDb, double toleranceDb) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        const calibration::SweepPoint& p = points[i];
        // The third column is, with a table, the correction at the same index (when that index is
        // below CalibCount); without one, it is measured minus nominal, so 93.4 dB at a nominal 94
        // gives -0.60.
        const double third = table != nullptr && static_cast<int>(i) < table->CalibCount
                                 ? table->CalibDelta[i]
                                 : p.MeasuredDb - nominalDb;
        std::cout << Fixed(p.FrequencyHz, 0) << ' ' << Fixed(p.MeasuredDb, 2) << ' '
                  << Fixed(third, 2) << ' ' << Fixed(p.SnrDb, 1) << ' ' << Fixed(p.ThdPct, 2);
        // "off" is only printed when no table is given and the deviation exceeds the tolerance;
        // when a table is passed, toleranceDb is not used.
        if (p.Marked)
            std::cout << " marked";
        else if (table == nullptr && std::abs(third) > toleranceDb)
            std::cout << " off";
        std::cout << '\n';
    }
    std::cout.flush();
}

}  // namespace

int CalibrateCommand(const Args& args) {
    const CalibrateCommandLine line = ParseCalibrateArgs(args);
    if (!line.Error.empty()) return UsageError(line.Error);

    StderrPrompts prompts;
    engine::CalibrationTable table;
    // Verify needs the stored table loaded before JACK is touched; any outcome other than Loaded
    // fails the command.
    if (line.What == CalibrateCommandLine::Mode::Verify &&
        calibration::LoadCalibration(table, line.File, prompts) != calibration::LoadOutcome::Loaded)
        return ExitFailed;

    platform::JackAudioHost host("kalomedrix-calibration");
    hardware::SweepRecorder recorder(host, line.Audio);
    Text why;
    // If the recorder cannot start, its reason is placed into the closed-device message and
    // nothing is measured.
    if (!recorder.Start(why)) {
        Say(Text(engine::AudioDeviceClosedBecauseMessage).Arg(why));
        return ExitFailed;
    }

    std::atomic<bool> stop{false};
    // The handler is installed after the recorder starts and removed when the function returns, so
    // Ctrl-C only sets stop during the measurement.
    InterruptStops interrupt(stop);

    if (line.What == CalibrateCommandLine::Mode::Mic) {
        const calibration::CalibratorResult result = calibration::MeasureCalibrator(
            recorder, line.CalibratorDb, line.CalibratorHz, line.CalibratorSeconds, stop);
        recorder.Stop();
        if (!result.Ok) {
            Say(result.Message);
            return ExitFailed;
        }
        // For people: where the tone was found and how clearly.
        Say(KMX_TR("calibration", "Kalibratorton bei %1 Hz, Signal über Rauschen %2 dB.")
                .Arg(Fixed(result.FrequencyHz, 1))
                .Arg(Fixed(result.SnrDb, 1)));
        // Only the microphone's full-scale level goes to stdout, as a bare number; the lines for
        // people go to stderr. A failed flush fails the command.
        std::cout << Fixed(result.FullScaleDb, 2) << '\n';
        return std::cout.flush() ? ExitOk : ExitFailed;
    }

    const bool verify = line.What == CalibrateCommandLine::Mode::Verify;
    std::size_t done = 0;
    const calibration::SweepResult result =
        calibration::RunSweep(recorder, line.Sweep, line.Microphone, verify ? &table : nullptr,
                              stop, [&](const calibration::SweepPoint& point, std::size_t total) {
                                  ++done;
                                  std::fprintf(stderr, "%zu/%zu %s Hz\n", done, total,
                                               FormatFixed(point.FrequencyHz, 0).c_str());
                              });
    // The retake count is taken before Stop and reported even when the sweep then fails.
    const int retaken = recorder.Retaken();
    recorder.Stop();
    if (retaken > 0)
        Say(KMX_TR("calibration", "Nach einem Aussetzer neu gemessen: %1 Töne.")
                .Arg(std::to_string(retaken)));
    // A refused sweep prints no points at all.
    if (result.How == calibration::SweepResult::End::Refused) {
        Say(result.Message);
        return ExitFailed;
    }

    if (verify) {
        // Verify prints whatever points it got, even after an early stop, and then fails with the
        // message; it passes only when OffPoints finds no point outside the tolerance.
        PrintPoints(result.Points, nullptr, line.Sweep.LevelDb, line.ToleranceDb);
        if (result.How != calibration::SweepResult::End::Done) {
            Say(result.Message);
            return ExitFailed;
        }
        const auto off =
            calibration::OffPoints(result.Points, line.Sweep.LevelDb, line.ToleranceDb);
        if (!off.empty()) {
            std::string list;
            // Joins the frequencies that are off into a list such as "125, 250, 4000".
            for (const auto& p : off) list += (list.empty() ? "" : ", ") + Fixed(p.FrequencyHz, 0);
            Say(KMX_TR("calibration", "Nicht eben innerhalb ±%1 dB bei %2 Hz.")
                    .Arg(Fixed(line.ToleranceDb, 2))
                    .Arg(list));
            return ExitFailed;
        }
        Say(KMX_TR("calibration", "Eben innerhalb ±%1 dB.").Arg(Fixed(line.ToleranceDb, 2)));
        return ExitOk;
    }

    // A sweep that did not finish writes no table: a half table over the old one would correct
    // the frequencies it did not reach with the wrong values.
    if (result.How != calibration::SweepResult::End::Done) {
        // A tolerance of 1e300 keeps any "off" marks out of this printout.
        PrintPoints(result.Points, nullptr, line.Sweep.LevelDb, 1e300);
        Say(result.Message);
        Say(KMX_TR("calibration", "Keine Kalibrierung geschrieben."));
        return ExitFailed;
    }
    const auto built = calibration::BuildCorrectionTable(result.Points, line.Sweep.LevelDb);
    if (!built) {
        PrintPoints(result.Points, nullptr, line.Sweep.LevelDb, 1e300);
        Say(KMX_TR("calibration",
                   "Kein Punkt hat genug Signal über dem Rauschen: keine Kalibrierung "
                   "geschrieben."));
        return ExitFailed;
    }
    // With the built table, the third column shows each correction; the tolerance of 0 has no
    // effect, because "off" is skipped when a table is given.
    PrintPoints(result.Points, &*built, line.Sweep.LevelDb, 0.0);
    // The marked-points message is said only when its German text is not empty.
    if (const Text marked = calibration::MarkedPointsMessage(result.Points);
        !marked.German().empty())
        Say(marked);
    platform::PosixFileOps fileOps;
    // The table is written only after a finished sweep and a successful build; the exit code
    // follows the result of the save.
    return calibration::SaveCalibration(*built, line.File, prompts, fileOps) ? ExitOk : ExitFailed;
}

}  // namespace kmx::cli
