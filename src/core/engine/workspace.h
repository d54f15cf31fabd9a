#pragma once
// Workspace: all measurement state the main window owns, as one value. The window holds one and
// hands it to core operations by reference; the command-line tool and the tests do the same.
// Field names follow the parameter-file keys that store them.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/random_source.h"
#include "common/text.h"
#include "device/event_buffer.h"
#include "engine/calibration_table.h"
#include "engine/stimulus_params.h"

namespace kmx::engine {

// The axis captions of the default sweep (frequency against level of sine 1).
inline constexpr TextSource DefaultXCaption = KMX_TR("engine", "Frequenz / in Hz");
inline constexpr TextSource DefaultYCaption = KMX_TR("engine", "Amplitude / in dB");

inline constexpr int MaxRepetitions = 10;

// HardwareChoice values: the index in the hardware list.
inline constexpr std::int32_t HardwareDevice = 0;  // "Kalomedrix V1.0"
inline constexpr std::int32_t SimulationMode = 1;  // "Simulation"

// The three grouped mode buttons; None: all three up (a parameter-file "DispMode" line that names
// no mode), the plot then draws nothing until a mode button is clicked.
enum class DisplayMode { Bars, Colours, Table, None };

// The run flag. Written by the stop box (possibly from another thread), read by every wait loop
// of a run. Copying a Workspace copies the current value.
class RunFlag {
public:
    RunFlag() = default;
    RunFlag(const RunFlag& other) : Flag(other.Get()) {}
    RunFlag& operator=(const RunFlag& other) {
        Set(other.Get());
        return *this;
    }
    bool Get() const { return Flag.load(std::memory_order_acquire); }
    void Set(bool v) { Flag.store(v, std::memory_order_release); }
    explicit operator bool() const { return Get(); }

private:
    std::atomic<bool> Flag{false};
};

struct Workspace {
    // Sweep definition (edited by the parameter dialog and the generators).
    double XStart = 5000000.0;
    double XStep = 5000000.0;  // in logarithmic mode XStep / 1000 is the number of X points
    double XStop = 100000000.0;
    double YStart = 5000.0;
    double YStep = 5000.0;
    double YStop = 10000.0;
    std::int32_t XWasBinIch = 0;  // parameter p swept along X
    std::int32_t XSinusNum = 0;   // tone s of the X parameter
    std::int32_t YWasBinIch = 1;
    std::int32_t YSinusNum = 0;
    std::string XAchsenString{DefaultXCaption.Source};
    std::string YAchsenString{DefaultYCaption.Source};
    double Mess1Dauer = 1020.0;  // ms per point, for the duration estimate only
    double LogSkal = 10.0;       // shape of the logarithmic X grid and axis

    // Display state.
    bool xAchse = false;  // logarithmic X axis in the plot
    bool YAchsenSpiegel = false;
    std::int32_t YAchsenDelta = 0;
    DisplayMode Display = DisplayMode::Bars;
    bool TuningOverlay = false;  // "Bild" menu: threshold curve, CF and figures over the plot

    // Options (controls of the main window).
    std::string WiederholText = "1";  // text of "Wiederhol.:"
    bool OnlineShow = false;          // "Onli. Anzeige"
    bool CalibUse = false;            // "Kal. benutzen"
    bool ZufallBox = false;           // "Zufall benutzen"
    bool LogStimulusBox = false;      // "Stimulus Log.(X)"
    bool DateiBox = false;            // "Dateisteuerung"
    std::string Comment;              // "Kommentar:"

    // Stimulus records.
    TStimulusParams Params = DefaultParams();
    TStimulusParams MParams = DefaultParams();
    TStimulusParams SentParams = UnknownParams();
    TStimulusParams PointParams = DefaultParams();

    // Copies taken when a run starts: they describe the stored results.
    double MXStart = 5000000.0;
    double MXStep = 5000000.0;
    double MXStop = 100000000.0;
    double MYStart = 5000.0;
    double MYStep = 5000.0;
    double MYStop = 10000.0;
    bool MLogStimulus = false;
    std::int32_t MAnzWieder = 0;

    // Results. ErgList[r] for repetition r = 1..10; ErgList[0] is never used.
    std::vector<std::string> MessList;
    std::array<std::vector<std::string>, MaxRepetitions + 1> ErgList;
    std::int32_t MaxSpikeCount = 0;
    std::int32_t MaxSpikeSum = 0;

    // Run state.
    RunFlag Measuring;
    std::int32_t FailedPoints = 0;
    bool PointFailed = false;
    bool PrevPointFailed = false;

    // Level corrections per frequency, applied while CalibUse is checked.
    engine::CalibrationTable Calibration;

    // Device selection.
    std::int32_t HardwareChoice = SimulationMode;
    std::string ComPort = "COM1:";

    // Events received from the hardware, with their arrival stamps (the device link fills it).
    device::EventBuffer Events;

    // The program's one random source (shuffled plans, simulated responses).
    RandomSource Random;

    // How a text the program itself writes into the workspace reads (the axis captions of "Neu"
    // and the generators): the window sets its language; unset, German (kmx writes files with
    // the same captions in every language).
    std::function<std::string(const Text&)> Language;
    std::string InLanguage(const Text& text) const {
        return Language ? Language(text) : text.German();
    }
};

// "Neu" and start-up: lists emptied, sweep, Params, axis captions, Mess1Dauer, LogSkal, display
// state, repetitions "1", OnlineShow and the maxima to their defaults; MParams and MXStart..MYStop
// copied from them. MAnzWieder, MLogStimulus, the other options, the comment, SentParams and the
// device selection keep their values. The window then updates the duration label and repaints.
void ResetToDefaults(Workspace& ws);

// MXStart..MYStop := XStart..YStop: the sweep now describes the stored results.
void CopySweepToMeasured(Workspace& ws);

// MAnzWieder clamped to the lists that exist (0..10): every reader walks ErgList[1..this].
int RepetitionsStored(const Workspace& ws);

// MaxSpikeCount and MaxSpikeSum from the lists, over the repetitions 1..MAnzWieder. A failed
// point ("X") counts -1 towards its sum and never raises MaxSpikeCount.
void RecomputeMaxima(Workspace& ws);

// One presentation of a run that chooses its points as it goes (the adaptive tuning run): its
// point text and its SpikeList.
struct Presentation {
    std::string PointText;
    std::string SpikeList;
};

// The presentations laid out in the lists as a run stopped in a repetition leaves them: MessList
// holds each point presented once, ordered by how often it was presented (most first, then by its
// first presentation); ErgList[r] holds the r-th presentation of the leading points that had at
// least r (at most MaxRepetitions of one point are kept); MAnzWieder is the largest number. The
// maxima are recomputed. The adaptive run stores its results so, and the recovery of its journal
// gives the same lists.
void StorePresentations(Workspace& ws, const std::vector<Presentation>& presentations);

}  // namespace kmx::engine
