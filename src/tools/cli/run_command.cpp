// kmx run and kmx probe: a measurement without a window, and the hardware test alone.
#include <csignal>
#include <initializer_list>
#include <iostream>
#include <memory>

#include "calibration/calibration_file.h"
#include "cli_support.h"
#include "device/device_link.h"
#include "device/hardware_test.h"
#include "engine/measurement_run.h"
#include "files/parameter_file.h"
#include "files/run_journal.h"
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
    void SetStatus(int, const std::string& text) override {
        if (text != LastStatus) std::cerr << text << '\n';
        LastStatus = text;
    }
    void SetDurationLabel(const std::string& text) override {
        std::cerr << "ca. Dau.: " << text << '\n';
    }
    void RepaintPlot() override {}

private:
    std::string LastStatus;
};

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
    return device::TestHardware(ws, port, link, prompts);
}

}  // namespace

int RunCommand(const Args& args) {
    Args operands;
    std::string out, portName, calibrationFile, journalPath;
    const std::string error = SplitValueOptions(args,
                                                {{"--out", &out},
                                                 {"--port", &portName},
                                                 {"--calibration", &calibrationFile},
                                                 {"--journal", &journalPath}},
                                                operands);
    if (!error.empty()) return UsageError(error);
    if (operands.size() != 1) return UsageError("run takes one parameter file");
    if (out.empty()) return UsageError("run needs --out RESULT.KMX");

    StderrPrompts prompts;
    auto ws = std::make_unique<engine::Workspace>();
    if (!LoadSettings(*ws, operands[0], prompts)) return ExitFailed;
    if (!calibrationFile.empty() &&
        calibration::LoadCalibration(ws->Calibration, calibrationFile, prompts) !=
            calibration::LoadOutcome::Loaded)
        return ExitFailed;

    platform::PosixSerialPort port;
    platform::MonotonicClock clock;
    device::DeviceLink link(port, clock, ws->Events);
    ws->HardwareChoice = engine::SimulationMode;
    if (!portName.empty() && !FindHardware(*ws, port, link, prompts, portName)) return ExitFailed;

    StderrRunHost host;
    platform::PosixFileOps fileOps;
    files::RunJournal journal(journalPath.empty() ? out + ".journal" : journalPath, fileOps,
                              prompts);
    journal.RemoveWhenRunEnds = false;  // only once the result is on the disk
    engine::RunContext run{*ws, host, prompts, link, &journal};
    engine::RunOutcome outcome;
    {
        InterruptStops interrupt(ws->Measuring);
        outcome = engine::StartenButClick(run);
    }
    port.Close();
    if (outcome == engine::RunOutcome::Refused) return ExitFailed;

    if (!files::WriteParameterFile(*ws, out, prompts, fileOps)) return ExitFailed;
    journal.Remove();
    return ExitOk;
}

int ProbeCommand(const Args& args) {
    Args operands;
    std::string portName;
    const std::string error = SplitValueOptions(args, {{"--port", &portName}}, operands);
    if (!error.empty()) return UsageError(error);
    if (!operands.empty() || portName.empty()) return UsageError("probe needs --port PATH");

    StderrPrompts prompts;
    auto ws = std::make_unique<engine::Workspace>();
    platform::PosixSerialPort port;
    platform::MonotonicClock clock;
    device::DeviceLink link(port, clock, ws->Events);
    const bool found = FindHardware(*ws, port, link, prompts, portName);
    port.Close();
    return found ? ExitOk : ExitFailed;
}

}  // namespace kmx::cli
