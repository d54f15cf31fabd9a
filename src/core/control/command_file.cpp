#include "control/command_file.h"

#include "engine/run_host.h"
#include "files/line_source.h"
#include "files/parameter_file.h"

namespace kmx::control {

namespace {

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The lines after which the stored results are different lists: a list section, or the number
// of repetitions that counts.
bool ChangesLists(std::string_view line) {
    const std::string_view key = line.substr(0, line.find(' '));
    for (std::string_view known : {"MESSLIST", "ERGLIST", "MANZWIEDER"}) {
        if (key.size() != known.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < key.size() && same; ++i) same = UpperAscii(key[i]) == known[i];
        if (same) return true;
    }
    return false;
}

}  // namespace

bool IsStartCommand(std::string_view line) {
    constexpr std::string_view start = "STARTMESSUNG";
    if (line.size() != start.size()) return false;
    for (std::size_t i = 0; i < line.size(); ++i)
        if (UpperAscii(line[i]) != start[i]) return false;
    return true;
}

std::optional<std::string> RestAfterTick(std::string_view read, std::string_view now) {
    if (now.substr(0, read.size()) != read) return std::nullopt;
    return std::string(now.substr(read.size()));
}

TickOutcome DateiTimerTimer(TickContext& tick) {
    if (!tick.Busy.Idle()) return TickOutcome::Skipped;
    ActivityScope underWay(tick.Busy.TickUnderWay);

    // Absent (the usual case between commands), being written, or unreadable: the tick shows
    // nothing, so an idle program neither flickers nor reports anything, and tries again next
    // time.
    std::unique_ptr<LockedFile> file = tick.Files.OpenLocked(tick.FileName);
    if (!file) return TickOutcome::NoFile;
    std::string read;
    if (file->ReadAll(read) != 0) return TickOutcome::NoFile;

    tick.Host.ShowState(KMX_TR("control", "Status: Prüfe Datei"));
    files::TextLineSource source(read);
    std::string line;
    bool listsChanged = false;
    while (source.ReadLine(line)) {
        if (IsStartCommand(line)) {
            tick.Host.Starten();
            continue;
        }
        tick.Host.ShowState(Text(KMX_TR("control", "Interpretiere: %1")).Arg(line));
        // A list section reads its further lines from the same file.
        const bool recognised = files::InterpretParameterLine(tick.Ws, line, source, tick.Ask);
        tick.Ws.DateiBox = recognised;
        tick.Host.SetDateiBox(recognised);
        listsChanged = listsChanged || ChangesLists(line);
        tick.Host.ShowWorkspace();
    }
    // The maxima scale the plot: they must describe lists sent through the file too.
    if (listsChanged) {
        engine::RecomputeMaxima(tick.Ws);
        tick.Host.ShowWorkspace();
    }

    // Empty what was executed, and only that.
    int error = 0;
    if (!read.empty()) {
        std::string now;
        error = file->ReadAll(now);
        if (error == 0) {
            if (const auto rest = RestAfterTick(read, now)) error = file->Replace(*rest);
        }
    }
    file.reset();
    if (error != 0) {
        tick.Ws.DateiBox = false;
        tick.Host.SetDateiBox(false);
        tick.Ask.Message(
            CautionCaption,
            Text(KMX_TR("control", "Konnte %1 nicht leeren (%2)! Dateisteuerung beendet."))
                .Arg(tick.FileName)
                .Arg(files::ErrorText(error)));
    }
    tick.Host.ShowState(engine::ReadyStatusText);
    return TickOutcome::Executed;
}

}  // namespace kmx::control
