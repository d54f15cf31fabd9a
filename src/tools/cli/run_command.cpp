// kmx run and kmx probe: a measurement without a window, and the hardware test alone.
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <memory>

#include "analysis/adaptive_run.h"
#include "audio_options.h"
#include "calibration/calibration_file.h"
#include "cli_support.h"
#include "common/number_text.h"
#include "device/device_link.h"
#include "engine/hardware_form.h"
#include "engine/hardware_test.h"
#include "engine/link_timing.h"
#include "engine/measurement_run.h"
#include "files/parameter_file.h"
#include "files/run_journal.h"
#include "files/save_fallback.h"
#include "files/signal_index.h"
#include "hardware/signal_recorder.h"
#include "platform/flac_signal.h"
#include "platform/jack/device_port.h"
#include "platform/monotonic_clock.h"
#include "platform/posix_file_ops.h"
#include "platform/posix_serial_port.h"

namespace kmx::cli {

namespace {

// The run flag the SIGINT handler clears: Ctrl-C is the stop box of the command line.
engine::RunFlag* StopTarget = nullptr;

extern "C" void OnInterrupt(int) {
    if (StopTarget != nullptr) StopTarget->Set(false);
    // A second Ctrl-C ends the program at once.
    std::signal(SIGINT, SIG_DFL);
}

// Installed for the length of a run; no SA_RESTART, so a wait blocked on the port wakes up.
class InterruptStops {
public:
    explicit InterruptStops(engine::RunFlag& flag) {
        StopTarget = &flag;
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &Previous);
    }
    ~InterruptStops() {
        sigaction(SIGINT, &Previous, nullptr);
        StopTarget = nullptr;
    }
    InterruptStops(const InterruptStops&) = delete;
    InterruptStops& operator=(const InterruptStops&) = delete;

private:
    struct sigaction Previous {};
};

// The status bar and the duration label as lines on standard error.
class StderrRunHost final : public engine::RunHost {
public:
    void ShowStopBox() override {}
    void CloseStopBox() override {}
    void SetStatus(int, const Text& text) override {
        const std::string shown = InMessageLanguage(text);
        if (shown != LastStatus) std::cerr << shown + '\n';  // one write per line
        LastStatus = shown;
    }
    void SetDurationLabel(const Text& text) override {
        std::cerr << InMessageLanguage(Text(KMX_TR("kmx", "ca. Dau.: %1")).Arg(text)) << '\n';
    }
    void RepaintPlot() override {}

private:
    std::string LastStatus;
};

// Takes the options of the device in software out of args into `settings`; the rest stay in
// `rest`. Returns what was wrong, or nothing. `given` tells whether any was there.
std::string TakeAudioOptions(const Args& args, engine::AudioSettings& settings, Args& rest,
                             bool& given) {
    given = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        const auto eq = name.find('=');
        const bool inline_ = name.rfind("--", 0) == 0 && eq != std::string::npos;
        if (inline_) name = name.substr(0, eq);
        if (!IsAudioOption(name)) {
            rest.push_back(args[i]);
            continue;
        }
        if (inline_) {
            value = args[i].substr(eq + 1);
        } else {
            if (i + 1 >= args.size()) return name + " needs a value";
            value = args[++i];
        }
        if (std::string error = SetAudioOption(name, value, settings); !error.empty()) return error;
        given = true;
    }
    return {};
}

// Takes "--name value" pairs out of args into the given strings; the rest are operands.
std::string SplitValueOptions(
    const Args& args, std::initializer_list<std::pair<std::string_view, std::string*>> known,
    Args& operands) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string* value = nullptr;
        for (const auto& [name, target] : known)
            if (arg == name) value = target;
        if (value != nullptr) {
            if (i + 1 >= args.size()) return arg + " needs a value";
            *value = args[++i];
        } else if (arg.rfind("--", 0) == 0) {
            return "unknown option " + arg;
        } else {
            operands.push_back(arg);
        }
    }
    return {};
}

// The hardware test on the named port; true when the hardware answered.
bool FindHardware(engine::Workspace& ws, device::SerialPort& port, device::DeviceLink& link,
                  Prompts& prompts, const std::string& portName) {
    ws.HardwareChoice = engine::HardwareDevice;
    ws.ComPort = portName;
    return engine::TestHardware(ws, port, link, prompts);
}

// The local date and time as it goes into a fallback file name: 20240131-174502.
std::string FileStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// The result where it was asked for; else, so that no measurement is lost, under a dated name
// beside the settings file or in the working folder.
int SaveResult(const engine::Workspace& ws, const std::string& out, const std::string& settings,
               Prompts& prompts) {
    platform::PosixFileOps fileOps;
    const std::string text = files::ParameterFileText(ws);
    if (files::SafeWriteFile(out, text, fileOps, prompts)) return ExitOk;
    const std::string besideSettings = std::filesystem::path(settings).parent_path().string();
    const auto written =
        files::WriteToFallback(text, out, {besideSettings, "."}, FileStamp(), fileOps, prompts);
    if (!written) return ExitFailed;
    prompts.Message(
        CautionCaption,
        KMX_TR("kmx", "Das Ergebnis wurde stattdessen als %1 gespeichert!").Arg(*written));
    return ExitSavedElsewhere;
}

constexpr int MaxTimingCount = 100000;

bool ParseCount(const std::string& text, int& count) {
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    count = std::stoi(text);
    return count >= 1 && count <= MaxTimingCount;
}

std::string PrintTiming(const engine::LinkTiming& figures, const std::string& driver) {
    auto ms = [](double value) { return FormatFixed(value, 2) + " ms"; };
    std::string text = "Round trips: " + std::to_string(figures.Count) + " commands on channel " +
                       std::to_string(engine::TimingChannel) +
                       ", each awaiting its acknowledgement\n";
    text += "  median        " + ms(figures.MedianMs) + "\n";
    text += "  mean          " + ms(figures.MeanMs) + "\n";
    text += "  95th pct.     " + ms(figures.P95Ms) + "\n";
    text += "  99th pct.     " + ms(figures.P99Ms) + "\n";
    text += "  maximum       " + ms(figures.MaxMs) + "\n";
    text += "  wire minimum  " + ms(engine::WireMinimumMs) + " (3 bytes each way at 38400 baud)\n";
    text += "  late (over " + FloatToDotStr(engine::LateAckMs) + " ms) " +
            std::to_string(figures.Late + figures.Stray) + ", lost (none within " +
            FloatToDotStr(engine::LostAckMs) + " ms) " + std::to_string(figures.Lost) + "\n";
    text += "  port driver   " + driver + "\n";
    return text;
}

}  // namespace

int RunCommand(const Args& args) {
    Args operands;
    std::string out, portName, calibrationFile, journalPath;
    engine::AudioSettings audio;
    Args rest;
    bool audioGiven = false;
    if (const std::string error = TakeAudioOptions(args, audio, rest, audioGiven); !error.empty())
        return UsageError(error);
    // --adaptive: the points chosen one by one from the responses (analysis/adaptive_run.h).
    Args valueArgs;
    bool adaptive = false;
    for (const auto& arg : rest) {
        if (arg == "--adaptive")
            adaptive = true;
        else
            valueArgs.push_back(arg);
    }
    const std::string error = SplitValueOptions(valueArgs,
                                                {{"--out", &out},
                                                 {"--port", &portName},
                                                 {"--calibration", &calibrationFile},
                                                 {"--journal", &journalPath}},
                                                operands);
    if (!error.empty()) return UsageError(error);
    if (operands.size() != 1) return UsageError("run takes one parameter file");
    if (out.empty()) return UsageError("run needs --out RESULT.KMX");
    if (audioGiven && !engine::IsJackPort(portName))
        return UsageError("the --jack-... and spike options belong to --port jack");

    StderrPrompts prompts;
    auto ws = std::make_unique<engine::Workspace>();
    if (!LoadSettings(*ws, operands[0], prompts)) return ExitFailed;
    if (!calibrationFile.empty() &&
        calibration::LoadCalibration(ws->Calibration, calibrationFile, prompts) !=
            calibration::LoadOutcome::Loaded)
        return ExitFailed;

    // Hours of recording must not end in a save that cannot succeed: the place is tried before
    // anything goes to the device.
    {
        platform::PosixFileOps fileOps;
        if (const int error = files::ProbeNewFile(out, fileOps); error != 0) {
            prompts.Message(
                CautionCaption,
                KMX_TR("kmx", "Kann %1 nicht anlegen (%2)! Die Messung wurde nicht gestartet.")
                    .Arg(out)
                    .Arg(files::ErrorText(error)));
            return ExitFailed;
        }
    }

    platform::DevicePort port(audio);
    platform::MonotonicClock clock;
    device::DeviceLink link(port, clock, ws->Events);
    ws->HardwareChoice = engine::SimulationMode;
    if (!portName.empty() && !FindHardware(*ws, port, link, prompts, portName)) return ExitFailed;

    // A line that goes away mid-run (the cable pulled, the JACK server or a port gone) ends the
    // run as the stop box does; what was measured is saved.
    bool lineLost = false;
    link.SetIdleHook([&] {
        if (port.LineLost() && ws->Measuring) {
            lineLost = true;
            ws->Measuring.Set(false);
        }
    });

    StderrRunHost host;
    platform::PosixFileOps fileOps;
    files::RunJournal journal(journalPath.empty() ? out + ".journal" : journalPath, fileOps,
                              prompts, clock);
    journal.RemoveWhenRunEnds = false;  // only once the result is on the disk
    // Through the audio interface the input is recorded beside the result, where it stays.
    const std::string signalPath = files::SignalPathFor(out);
    hardware::SignalRunRecorder signal = platform::SignalRecording(port, signalPath);
    engine::RunRecorders recorders({&journal, &signal});
    engine::RunContext run{*ws, host, prompts, link, &recorders};
    engine::RunOutcome outcome;
    {
        InterruptStops interrupt(ws->Measuring);
        outcome = adaptive ? analysis::AdaptiveTuningRun(run) : engine::StartenButClick(run);
    }
    if (port.IsAudio())
        std::cerr << InMessageLanguage(
                         Text(engine::ReplayedPointsMessage).Arg(std::to_string(port.Replayed())))
                  << '\n';
    for (const Text& line : files::RecordingMessages(signal.Result(), signalPath))
        std::cerr << InMessageLanguage(line) << '\n';
    if (lineLost) engine::HardwareLineLost(*ws, port, prompts);
    port.Close();
    if (outcome == engine::RunOutcome::Refused) return ExitFailed;

    // The journal goes once the result is in a file, where asked or in the fallback.
    const int status = SaveResult(*ws, out, operands[0], prompts);
    if (status != ExitFailed) journal.Remove();
    return lineLost && status == ExitOk ? ExitFailed : status;
}

int ProbeCommand(const Args& args) {
    Args operands;
    std::string portName, countText;
    Args rest;
    engine::AudioSettings audio;
    Args others;
    bool audioGiven = false;
    if (const std::string error = TakeAudioOptions(args, audio, others, audioGiven); !error.empty())
        return UsageError(error);
    bool timing = false;
    for (const auto& arg : others) {
        if (arg == "--timing")
            timing = true;
        else
            rest.push_back(arg);
    }
    const std::string error =
        SplitValueOptions(rest, {{"--port", &portName}, {"--count", &countText}}, operands);
    if (!error.empty()) return UsageError(error);
    if (!operands.empty() || portName.empty()) return UsageError("probe needs --port PATH");
    int count = engine::DefaultTimingCount;
    if (!countText.empty()) {
        if (!timing) return UsageError("--count belongs to --timing");
        if (!ParseCount(countText, count))
            return UsageError("--count takes a whole number from 1 to " +
                              std::to_string(MaxTimingCount));
    }

    if (audioGiven && !engine::IsJackPort(portName))
        return UsageError("the --jack-... and spike options belong to --port jack");

    StderrPrompts prompts;
    auto ws = std::make_unique<engine::Workspace>();
    platform::DevicePort port(audio);
    platform::MonotonicClock clock;
    device::DeviceLink link(port, clock, ws->Events);
    const bool found = FindHardware(*ws, port, link, prompts, portName);
    if (!found || !timing) {
        port.Close();
        return found ? ExitOk : ExitFailed;
    }

    const auto start = std::chrono::steady_clock::now();
    const engine::LinkTiming figures = engine::MeasureLinkTiming(*ws, link, count, [start] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    });
    const std::string verdict = engine::LinkVerdict(figures);
    std::cout << PrintTiming(figures, port.IsAudio() ? std::string("JACK")
                                                     : platform::LowLatencyText(
                                                           port.Serial().LowLatencyState()))
              << verdict << '\n';
    port.Close();
    return verdict == engine::LinkOkVerdict ? ExitOk : ExitFailed;
}

}  // namespace kmx::cli
