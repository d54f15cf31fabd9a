// kmx: measurements and the parameter, data and calibration files of the Kalomedrix Software
// Package without a window, for scripts and batch jobs.
#include <iostream>

#include "cli_support.h"
#include "commands.h"
#include "common/language.h"
#include "kmx_version.h"

namespace kmx::cli {
namespace {

// One line per command. Its handler lives in a file of its own (see commands.h).
constexpr Command kCommands[] = {
    {"plan", "[--duration] FILE.KMX",
     "Prints the points of the plan that the settings of FILE.KMX give, one point text\n"
     "(X value;Y value, internal units) per line, in the order a run measures them. With\n"
     "\"Zufall benutzen\" set this is the order of the first run after a program start.\n"
     "--duration prints the duration estimate instead, as the label \"ca. Dau.:\" shows it.",
     PlanCommand},
    {"resave", "FILE.KMX OUT.KMX",
     "Reads FILE.KMX and writes it again as OUT.KMX (OUT.KMX is replaced without asking).",
     ResaveCommand},
    {"export",
     "matlab|text|spike2|csv|nwb FILE.KMX OUT [--sum] [--sort] [--session-start ISO8601] "
     "[--subject-id ID] [--species NAME] [--sex M|F|U|O] [--age P90D] "
     "[--age-reference birth|gestational] [--date-of-birth YYYY-MM-DD] "
     "[--subject-description TEXT] [--strain TEXT] [--genotype TEXT] [--weight TEXT] "
     "[--experimenter NAME] [--lab NAME] [--institution NAME] [--calibration FILE.CAL] [--dandi]",
     "Exports the measured data of FILE.KMX to OUT as Matlab ASCII, plain text, a\n"
     "Spike 2 event list or a CSV table (one row per spike pair, every point present). For text, "
     "--sum writes the spike count summed over the\n"
     "repetitions per point and --sort sorts the lines (equal lines once); without them\n"
     "the two questions of the plain export are answered No. OUT is replaced without asking.\n"
     "nwb writes a Neurodata Without Borders 2.7 file (HDF5): the presentations as trials,\n"
     "the spikes of the unit, the sweep and the calibration table. --session-start gives\n"
     "the start with a time zone (default: the modification time of FILE.KMX, said so in\n"
     "the file's notes); --experimenter (\"Last, First\", the form DANDI takes), --lab and\n"
     "--institution describe the session.\n"
     "The subject: --subject-id, --species (a Latin binomial such as \"Mus musculus\" or an\n"
     "NCBI taxonomy link http://purl.obolibrary.org/obo/NCBITaxon_10090), --sex (M male,\n"
     "F female, U unknown, O other), --age (an ISO 8601 duration: P90D, P12W, P1Y6M;\n"
     "counted from birth, or from conception with --age-reference gestational) or\n"
     "--date-of-birth, --subject-description, --strain, --genotype and --weight (with its\n"
     "unit, \"0.025 kg\"). A species or age in another form is refused (exit 2).\n"
     "--dandi refuses to write (exit 1) while a field the DANDI archive requires is\n"
     "missing: subject id, sex, species, age or date of birth; without it such a file is\n"
     "written with a note that it is not ready for DANDI. --calibration names the table a\n"
     "file measured with \"Kal. benutzen\" used.",
     ExportCommand},
    {"calibration", "FILE.CAL FREQ_HZ...",
     "Prints the level correction in dB that the calibration file gives at each frequency\n"
     "(in Hz), one per line, as applied with \"Kal. benutzen\" checked.",
     CalibrationCommand},
    {"calibrate",
     "mic --mic PORT [--calibrator-db DB] [--calibrator-hz HZ] [--seconds S] | speaker OUT.CAL "
     "--mic PORT "
     "--mic-full-scale-db DB [SWEEP OPTIONS] | verify FILE.CAL --mic PORT --mic-full-scale-db DB "
     "[SWEEP OPTIONS] [--tolerance DB]",
     "Measures the speaker through the audio interface (JACK, as run --port jack) with a\n"
     "measurement microphone on one of its inputs (--mic, a JACK port).\n"
     "mic: records a sound calibrator on the microphone (--calibrator-db, default 94;\n"
     "--calibrator-hz, default 1000; --seconds, default 2) and prints the microphone's\n"
     "full-scale level: the dB SPL of a full-scale sine at the input.\n"
     "speaker: plays a sweep of tones through the device's own tone generator, records\n"
     "each from the microphone and writes the calibration table OUT.CAL (correction =\n"
     "nominal level - measured level); prints one line per frequency: Hz, dB SPL\n"
     "measured, correction dB, SNR dB, THD % (\"marked\": under 20 dB SNR or over 3 %\n"
     "THD, its correction interpolated from its neighbours). A sweep that does not finish\n"
     "(Ctrl-C, a tone that would clip the output or the microphone, the server gone)\n"
     "writes no table and exits 1.\n"
     "verify: plays the same sweep through FILE.CAL (as with \"Kal. benutzen\") and prints\n"
     "Hz, dB SPL, deviation from the nominal level, SNR, THD; exit 1 when a frequency is\n"
     "off by more than --tolerance (default 1 dB) or marked.\n"
     "SWEEP OPTIONS: --from HZ (1000), --to HZ (0.45 x the sample rate), --per-octave N\n"
     "(12), --level DB (nominal, 70), --sine 1|2 (1), --tone-ms MS (200, ramps included),\n"
     "--ramp-ms MS (5, cos²), --pause-ms MS (50), and of run's JACK options --jack-out,\n"
     "--full-scale-db, --extra-delay. At most 501 frequencies; \"to\" at most 0.45 x the\n"
     "sample rate. A bad value: the reason, nothing played, exit 1 (2 for the command\n"
     "line itself).",
     CalibrateCommand},
    {"run",
     "FILE.KMX --out RESULT.KMX [--port PATH|jack [JACK OPTIONS]] [--calibration FILE.CAL] "
     "[--journal FILE] [--adaptive]",
     "Runs one measurement with the settings of FILE.KMX and saves settings and results as\n"
     "RESULT.KMX. Without --port the run is simulated (the random source starts afresh, so\n"
     "the same settings give the same result file). With --port the hardware test runs\n"
     "first on that port (\"COM1:\"..\"COM9:\" are /dev/ttyS0../dev/ttyS8, anything else\n"
     "is a device path); the run uses the device when it answered, otherwise kmx exits 1.\n"
     "--calibration loads a calibration table, applied when the settings have\n"
     "\"Kal. benutzen\" checked. Progress goes to standard error as the status bar shows\n"
     "it. Ctrl-C stops the run as the stop box does: what was measured is saved, exit 0.\n"
     "A repetition count outside 1..10 or a plan too large: the message, exit 1, no file.\n"
     "RESULT.KMX must be creatable before anything is sent (else exit 1, no run). When the\n"
     "save still fails at the end, the result goes to RESULT-<date>-<time>.KMX beside\n"
     "FILE.KMX (or in the working folder), named on standard error, and kmx exits 3.\n"
     "While the run goes on, every point is journalled in RESULT.KMX.journal (or --journal\n"
     "FILE), removed once RESULT.KMX is written; after a crash kmx recover reads it.\n"
     "--adaptive measures a tuning curve adaptively instead of the whole plan (X the\n"
     "frequency, Y the level of sine 1, else exit 1): each next point is chosen from the\n"
     "responses so far, until the threshold is bracketed at the frequencies that decide CF,\n"
     "threshold and Q10, and never past a twentieth of points x repetitions presentations\n"
     "(at least 100, the silent end of each pass counted). The result holds\n"
     "each point presented once, its presentations as repetitions; kmx analyze reads it.\n"
     "--port jack runs on the device in software on an audio interface through JACK\n"
     "(the server JACK_DEFAULT_SERVER names, else \"default\"; kmx never starts one): the\n"
     "tones play on JACK outputs, the spikes come from a JACK input. Its options:\n"
     "  --jack-out PORT         where sine 1 plays, given again where sine 2 plays (once:\n"
     "                          both mixed on it); PORT,PORT names both where no port of\n"
     "                          that name exists; default the first two physical playbacks\n"
     "  --jack-in PORT          the input carrying the spikes (a discriminator's TTL pulses\n"
     "                          or an amplifier's signal); default the first physical capture\n"
     "  --spike-threshold X     the threshold in full-scale units, its sign the polarity\n"
     "                          (default 0.5: a rising edge through half scale)\n"
     "  --dead-time MS          no second spike within MS after one (default 1)\n"
     "  --extra-delay MS        added to the latencies JACK reports (default 0)\n"
     "  --full-scale-db DB      the level of a full-scale sine (default 120)\n"
     "  --record-signal yes|no  record the input beside RESULT.KMX as RESULT.flac, the\n"
     "                          presentations' frames in RESULT.presentations.tsv (default\n"
     "                          yes); kmx recount counts the spikes again from it\n"
     "  --volts-full-scale V    the input's volts at full scale, and\n"
     "  --amplifier-gain G      the amplifier's gain: kept with the signal, so the NWB\n"
     "                          export gives it in volts at the electrode"
     "A point the device could not play cleanly (a JACK xrun) is played again; the run's\n"
     "end says how many were. A frequency above 0.45 x the sample rate, or two tones whose\n"
     "peaks add above full scale: the run does not start.\n"
     "A line lost mid-run (the cable pulled; the JACK server or a port gone) ends the run\n"
     "as the stop box does: the message, every point measured saved, then exit 1.",
     RunCommand},
    {"probe", "--port PATH|jack [JACK OPTIONS] [--timing [--count N]]",
     "Runs the hardware test alone on the port: exit 0 when the hardware answered.\n"
     "--port jack tests the device in software through JACK with the JACK options of run;\n"
     "without a server it says why and exits 1.\n"
     "--timing then sends N harmless commands (the pause of sine 2, default N = 200) and\n"
     "prints the round trip to each acknowledgement as median, 95th and 99th percentile and\n"
     "maximum beside the wire's minimum (1.56 ms), then a verdict: \"Verbindung in Ordnung\"\n"
     "(exit 0) or what looks wrong, such as lost or late acknowledgements or an adapter's\n"
     "latency timer (exit 1). The next run programs every parameter again.",
     ProbeCommand},
    {"render", "FILE.KMX OUT.bmp|OUT.png [--size WxH] [--mode bars|colours|table]",
     "Draws the plot of FILE.KMX as the window does into a new white picture of WxH pixels\n"
     "(700x542 unless given), in the display mode stored in the file unless --mode names one,\n"
     "and writes it as OUT: PNG when the name ends in .png, a BMP otherwise (replaced without\n"
     "asking). Needs no display.",
     RenderCommand},
    {"raster", "FILE.KMX INDEX OUT.bmp|OUT.png [--size WxH]",
     "Draws the spike raster of point INDEX (MessList entries counted from 0) as the timing\n"
     "window shows it first, one row per repetition, into a picture of the window's raster\n"
     "size (793 pixels wide) unless WxH is given, and writes it as OUT like render.",
     RasterCommand},
    {"analyze", "FILE.KMX [--criterion-sd K] [--floor N] [--format text|json|csv]",
     "Prints the tuning of the frequency/level map of FILE.KMX: the threshold at every\n"
     "frequency, the characteristic frequency with the minimum threshold, the best frequency\n"
     "at every level and Q10 (Q30, Q40 where the map reaches). A point responds when its mean\n"
     "count exceeds the spontaneous mean (lowest level) by K standard deviations (2), at least\n"
     "N spikes (1). A map that is not frequency against level of one sine, or smaller than\n"
     "3 x 3 points: the reason, exit 1.",
     AnalyzeCommand},
    {"recover", "JOURNAL OUT.KMX",
     "Reads the journal an unfinished run left (a crash, a killed program, a power cut) and\n"
     "writes its settings and every point it measured as OUT.KMX, as a run stopped at that\n"
     "point would have left them. A torn or damaged end of the journal is passed over.\n"
     "OUT.KMX is replaced without asking; the journal stays. The signal a run through the\n"
     "audio interface recorded beside the journal is written whole beside OUT.KMX.",
     RecoverCommand},
    {"recount", "DATA.KMX OUT.KMX --spike-threshold X [--dead-time MS]",
     "Counts the spikes of a run through the audio interface again from the signal it\n"
     "recorded (DATA.flac and DATA.presentations.tsv beside DATA.KMX), with the device's own\n"
     "rule: a crossing of X (full-scale units, its sign the polarity), none again within the\n"
     "dead time (the run's own unless given). Writes the data with the new responses as\n"
     "OUT.KMX and the signal beside it. A presentation whose signal is missing or spoiled\n"
     "keeps its recorded spikes and is named on standard error; a signal that does not\n"
     "belong to DATA.KMX (another rate, length or presentations) is refused, exit 1.",
     RecountCommand},
};

// PrintUsage serves two places: a command's own --help on standard output, and standard error
// after a handler returned ExitUsage. In the second case the line follows the handler's "kmx: ..."
// message, for example "Usage: kmx calibration FILE.CAL FREQ_HZ...".
void PrintUsage(std::ostream& out, const Command& command) {
    out << "Usage: kmx " << command.Name << ' ' << command.Usage << '\n';
}

// The full help writes the general synopsis, then every entry of kCommands in table order, then
// notes on how files are read, the exit codes and --lang. The caller picks the stream: standard
// output when help was asked for, standard error when no command was given.
void PrintHelp(std::ostream& out) {
    out << "kmx - Kalomedrix measurements, parameter, data and calibration files without a "
           "window\n\n"
           "Usage: kmx [--lang de|en] COMMAND ARGUMENTS...\n"
           "       kmx COMMAND --help\n"
           "       kmx --version\n\n";
    // Each entry prints its usage line unindented, then its help text indented by four spaces,
    // then a blank line.
    for (const auto& command : kCommands) {
        out << "kmx " << command.Name << ' ' << command.Usage << '\n';
        std::string_view help = command.Help;
        // The loop prints one line of the help per pass. For "a\nb" it writes "    a" and "    b".
        // A help ending in '\n' leaves an empty rest and stops without an extra indented line; an
        // empty help prints nothing.
        while (!help.empty()) {
            auto end = help.find('\n');
            out << "    " << help.substr(0, end) << '\n';
            // When no '\n' remains, substr(0, npos) above has printed the rest, and the empty view
            // ends the loop.
            help = end == std::string_view::npos ? std::string_view{} : help.substr(end + 1);
        }
        out << '\n';
    }
    // These notes list exit codes 0, 1 and 2 only; code 3 (ExitSavedElsewhere) is explained in the
    // run entry of the table.
    out << "A FILE.KMX is read as the program reads \"Default.KMX\" at start-up: defaults first,\n"
           "then the file. Messages the window shows in a box go to standard error as\n"
           "\"Caption: text\". Exit status: 0 done, 1 a file missing, invalid or not written,\n"
           "2 a wrong command line.\n\n"
           "--lang de|en (anywhere on the line) chooses the language of these messages: German\n"
           "(the default) or English. Without it the locale decides (LANGUAGE, LC_ALL,\n"
           "LC_MESSAGES, LANG: English when it is English). Files and standard output are the\n"
           "same in both.\n";
}

// IsHelp accepts three spellings, but only for the first word. The per-command check below knows
// only "--help" and "-h", so "kmx plan help" hands "help" to the handler as an operand.
bool IsHelp(std::string_view arg) {
    return arg == "--help" || arg == "-h" || arg == "help";
}

// The order matters: --lang is removed and applied first, then an empty line, help and --version
// are handled, and only then is a command looked up by its exact name. An unknown first word, like
// the wrong lines above, ends with ExitUsage.
int Main(int argc, char** argv) {
    // argv + 1 skips the program name, so a plain "kmx" gives an empty vector.
    Args args(argv + 1, argv + argc);
    // --lang anywhere before "--": the language of the messages, as the window chooses its own.
    const LanguageOption language = TakeLanguageOption(args);
    // A bad --lang ends here with exit 2 and no usage line, since no command is known yet.
    if (!language.Error.empty()) return UsageError(language.Error);
    // This must come before any handler runs, because each StderrPrompts a handler builds copies
    // the translation when it is constructed.
    SetMessageLanguage(language.Chosen);
    // Without a command the line is wrong, so the help goes to standard error with exit 2 instead
    // of standard output with 0.
    if (args.empty()) {
        PrintHelp(std::cerr);
        return ExitUsage;
    }
    // Only the first word is looked at: "kmx --help plan" prints the full help and ignores the
    // rest, while "kmx plan --help" is handled in the command loop.
    if (IsHelp(args[0])) {
        PrintHelp(std::cout);
        return ExitOk;
    }
    // --version counts only as the first word; in any other place it reaches the handler like any
    // other argument.
    if (args[0] == "--version") {
        std::cout << "kmx " << PackageVersion << '\n';
        return ExitOk;
    }
    // A linear search over the table with an exact, case-sensitive match on the name; the first
    // matching entry wins.
    for (const auto& command : kCommands) {
        if (args[0] != command.Name) continue;
        // rest drops the command name, so handlers see their first operand at index 0.
        const Args rest(args.begin() + 1, args.end());
        // This applies only when --help or -h is the single argument. Together with other
        // arguments it goes to the handler like any other word.
        if (rest.size() == 1 && (rest[0] == "--help" || rest[0] == "-h")) {
            PrintUsage(std::cout, command);
            std::cout << command.Help << '\n';
            return ExitOk;
        }
        // The handler's status is returned unchanged (1 and 3 included). Only ExitUsage adds the
        // usage line, after whatever message the handler printed through UsageError.
        const int status = command.Run(rest);
        if (status == ExitUsage) PrintUsage(std::cerr, command);
        return status;
    }
    // An unknown command gets no usage line, since there is no entry to print; the message points
    // to the full help instead.
    std::cerr << "kmx: unknown command " << args[0] << " (kmx --help lists them)\n";
    return ExitUsage;
}

}  // namespace
}  // namespace kmx::cli

// Main and the table sit in an unnamed namespace, so this is the only way into them from outside
// this file.
int main(int argc, char** argv) {
    return kmx::cli::Main(argc, argv);
}
