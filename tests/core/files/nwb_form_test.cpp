/*
 * Exercises the NWB export command: NwbExportClick asks the desktop for a save path, shows an
 * NwbForm through an NwbFormHost until its fields pass the checks, and then writes the bytes a
 * HierarchicalWriter returns for the assembled HierarchicalData. ScriptedForm plays the user and
 * KeepingWriter plays the writer. Both record what they received, so the tests can check which
 * messages came and in what order, what each showing of the form held, and which datasets reached
 * the output. Cancelling the save dialog, the overwrite query or the form must leave no file and
 * no writer call.
 */
#include "files/nwb_form.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/flac_signal.h"
#include "platform/posix_file_ops.h"
#include "support/file_fixtures.h"
#include "support/recorded_signal.h"
#include "support/scripted_desktop.h"
#include "support/scripted_prompts.h"

namespace kmx::files {
namespace {

// The form as the user fills it: one step per showing; nothing left is Cancel.
class ScriptedForm final : public NwbFormHost {
public:
    // Each Edit call consumes the front step. The step edits the form, and its return value
    // becomes Edit's result, where true means OK.
    std::vector<std::function<bool(NwbForm&)>> Steps;
    // Each copy is taken before the step runs, so it holds what the user was shown, not what they
    // then typed.
    std::vector<NwbForm> Shown;
    bool Edit(NwbForm& form) override {
        Shown.push_back(form);
        // Once every step is used, Edit returns false, which the export treats like the user
        // pressing Cancel.
        if (Steps.empty()) return false;
        auto step = Steps.front();
        Steps.erase(Steps.begin());
        return step(form);
    }
};

// Keeps what it was asked to write.
class KeepingWriter final : public HierarchicalWriter {
public:
    // Holds a copy of the data from the latest FileImage call and stays empty when the export
    // never reached the writer.
    std::optional<HierarchicalData> Last;
    std::optional<std::string> FileImage(const HierarchicalData& data, std::string&) override {
        Last = data;
        // A fixed image lets the tests compare the file on disk with exactly what the writer
        // returned.
        return "image";
    }
};

// Takes the first string of the dataset at path. The caller must know the dataset exists and holds
// strings, because std::get throws std::bad_variant_access otherwise.
std::string Text(const HierarchicalData& data, const std::string& path) {
    return std::get<std::vector<std::string>>(data.FindDataset(path)->Values)[0];
}

// Builds the smallest exportable workspace: one measurement point, one repetition and one result
// entry for it.
engine::Workspace OnePoint() {
    engine::Workspace ws;
    ws.MessList = {"5000000;5000"};
    ws.ErgList[1] = {"10,1;"};
    ws.MAnzWieder = 1;
    return ws;
}

// The first step types a session start that is not ISO 8601. The second fixes the start but types
// a plain-text age, and the third fixes the age. Each rejected showing yields one message, in the
// expected order.
TEST(NwbForm, TheCommandAsksTheFileThenTheFormUntilItsStartIsATime) {
    testing::TempDir dir;
    platform::PosixFileOps ops;
    const std::string source = dir.Path("Daten.KMX");
    testing::WriteBytes(source, "x");
    const std::string out = dir.Path("Daten.nwb");

    testing::ScriptedDesktop desktop;
    // The save dialog answers with out, so the export targets a file beside the data file.
    desktop.ExpectSave(NwbExportDialog(), out);
    testing::ScriptedPrompts prompts;
    prompts.ExpectMessage("Achtung",
                          "Der Sitzungsbeginn 1.3.2024 ist kein Zeitpunkt nach ISO 8601 mit "
                          "Zeitzone, wie 2024-03-01T09:30:00+01:00!");
    prompts.ExpectMessage("Achtung",
                          "Das Alter 3 Monate ist keine Dauer nach ISO 8601, wie P90D (90 Tage), "
                          "P12W (12 Wochen) oder P1Y6M (1 Jahr, 6 Monate)!");
    ScriptedForm host;
    host.Steps.push_back([](NwbForm& f) {
        f.SessionStart = "1.3.2024";
        f.Subject.SubjectId = "R3";
        return true;
    });
    host.Steps.push_back([](NwbForm& f) {
        f.SessionStart = "2024-03-01T09:30Z";
        f.Subject.Age = "3 Monate";
        return true;
    });
    host.Steps.push_back([](NwbForm& f) {
        f.Subject.Age = "P3M";
        return true;
    });
    KeepingWriter writer;
    NwbForm form;
    form.Lab = "kept from the last export";
    // The form passed in carries fields from an earlier export, and the host must see them rather
    // than a blank form.
    ASSERT_TRUE(NwbExportClick(OnePoint(), source, engine::HardwareDevice, form, prompts, desktop,
                               ops, writer, host));
    EXPECT_EQ(testing::ReadBytes(out), "image");
    // There are three showings: two rejected, then the accepted one.
    ASSERT_EQ(host.Shown.size(), 3u);
    // Proposed: the file's time; the fields typed before are shown again.
    EXPECT_EQ(host.Shown[0].SessionStart, host.Shown[0].ProposedStart);
    EXPECT_EQ(TextSource(host.Shown[0].StartHint()).Source, NwbFileTimeHint.Source);
    EXPECT_EQ(host.Shown[0].Lab, "kept from the last export");
    // The second showing still has the ID typed in the first step, so a rejected form is shown
    // again as edited, not reset.
    EXPECT_EQ(host.Shown[1].Subject.SubjectId, "R3");
    // Missing fields are marked and said; the file is written all the same.
    EXPECT_EQ(host.Shown[0].DandiHint().German(),
              "Für das DANDI-Archiv fehlt noch: Versuchstier-ID, Geschlecht, Alter oder "
              "Geburtsdatum, Spezies. DANDI verlangt vom Versuchstier ID, Geschlecht, Alter oder "
              "Geburtsdatum und Spezies; ohne sie sagt die Datei in ihren Notizen, dass sie nicht "
              "bereit ist.");
    // By the third showing ID and age are filled, so only sex and species remain of the four DANDI
    // items named in the hint above.
    EXPECT_EQ(host.Shown[2].DandiMissing().size(), 2u);
    ASSERT_TRUE(writer.Last);
    // The accepted start "2024-03-01T09:30Z" is written with seconds added and Z spelled as
    // +00:00.
    EXPECT_EQ(Text(*writer.Last, "/session_start_time"), "2024-03-01T09:30:00+00:00");
    EXPECT_EQ(Text(*writer.Last, "/general/subject/subject_id"), "R3");
    EXPECT_EQ(Text(*writer.Last, "/general/subject/age"), "P3M");
    // Sex and species were never given, so the notes flag the file as not ready even though it was
    // written.
    EXPECT_NE(Text(*writer.Last, "/general/notes").find("Not ready for the DANDI archive"),
              std::string::npos);
    EXPECT_EQ(Text(*writer.Last, "/general/lab"), "kept from the last export");
    // The device group is named after the HardwareDevice passed in; the next test shows
    // SimulationMode giving "Simulation".
    EXPECT_NE(writer.Last->FindGroup("/general/devices/Kalomedrix V1.0"), nullptr);
}

// An empty source path gives no file time to propose, and the single step accepts the form
// untouched.
TEST(NwbForm, AProposalLeftAsItIsIsTheDefaultTheNotesName) {
    testing::TempDir dir;
    platform::PosixFileOps ops;
    const std::string out = dir.Path("a.nwb");
    testing::ScriptedDesktop desktop;
    desktop.ExpectSave(NwbExportDialog(), out);
    testing::ScriptedPrompts prompts;
    ScriptedForm host;
    host.Steps.push_back([](NwbForm&) { return true; });
    KeepingWriter writer;
    NwbForm form;
    // No file: the proposal is now, and the data came from the simulation of this session.
    ASSERT_TRUE(NwbExportClick(OnePoint(), "", engine::SimulationMode, form, prompts, desktop, ops,
                               writer, host));
    EXPECT_EQ(TextSource(host.Shown[0].StartHint()).Source, NwbExportTimeHint.Source);
    // Because the proposal was kept as it was, the notes state that the start time is the export
    // time.
    EXPECT_NE(Text(*writer.Last, "/general/notes").find("defaulted to the time of this export"),
              std::string::npos);
    EXPECT_NE(writer.Last->FindGroup("/general/devices/Simulation"), nullptr);
}

// Each row scripts one way out: Chosen is the dialog's answer, where nullopt means Cancel. Exists
// and Yes script the overwrite query, and FormShown is how often the form must appear before its
// own Cancel.
TEST(NwbForm, CancellingAnyStepWritesNothing) {
    testing::TempDir dir;
    platform::PosixFileOps ops;
    const std::string out = dir.Path("a.nwb");
    struct Row {
        std::optional<std::string> Chosen;
        bool Exists;
        bool Yes;
        int FormShown;
    };
    // The rows are: dialog cancelled, so no form; existing file not overwritten, so no form;
    // existing file accepted, so the form shows once and is cancelled; new name, so the form shows
    // once and is cancelled.
    for (const Row& row : {Row{std::nullopt, false, false, 0}, Row{out, true, false, 0},
                           Row{out, true, true, 1}, Row{out, false, false, 1}}) {
        testing::ScriptedDesktop desktop;
        desktop.ExpectSave(NwbExportDialog(), row.Chosen);
        // Only the rows with an existing file tell the desktop about out and expect the overwrite
        // question.
        if (row.Exists) desktop.WithFile(out);
        testing::ScriptedPrompts prompts;
        if (row.Exists)
            prompts.ExpectYesNo("Export", "Achtung, Datei vorhanden, überschreiben?", row.Yes);
        ScriptedForm host;  // no steps: the form is cancelled
        KeepingWriter writer;
        NwbForm form;
        EXPECT_FALSE(NwbExportClick(OnePoint(), "", std::nullopt, form, prompts, desktop, ops,
                                    writer, host));
        EXPECT_EQ(static_cast<int>(host.Shown.size()), row.FormShown);
        EXPECT_FALSE(writer.Last);
    }
    // No row left anything in the directory, not even the row that agreed to overwrite.
    EXPECT_TRUE(dir.Files().empty());
}

// Reads the signal stored alongside a data file through SignalPathFor and checks its rate,
// presentations and sample count. It then hands the signal to the export, whose acquisition
// dataset must carry the samples unchanged.
TEST(NwbForm, TheWindowsExportTakesTheDatasRecordedSignal) {
    testing::TempDir dir;
    const std::string data = dir.Path("Daten.KMX");
    ASSERT_TRUE(testing::RecordedSignalRun::WriteFiles(data));
    platform::FlacSignalFiles signalFiles;
    NwbOptions::Signal signal;
    int error = 0;
    // On failure error receives a code, which is streamed into the assertion message.
    ASSERT_TRUE(ReadRecordedSignal(signalFiles, SignalPathFor(data), signal, error)) << error;
    EXPECT_EQ(signal.FileRate, testing::RecordedSignalRun::Rate);
    EXPECT_EQ(signal.Index.Presentations.size(), 4u);
    ASSERT_EQ(signal.Samples.size(), 4300u);
    EXPECT_EQ(signal.Samples[100 + 50 + 202], static_cast<std::int32_t>(0.8 * 8388608.0 + 0.5));
    NwbOptions::Signal none;
    // A signal file that does not exist makes the reader return false.
    EXPECT_FALSE(ReadRecordedSignal(signalFiles, dir.Path("Fehlt.flac"), none, error));

    platform::PosixFileOps ops;
    testing::ScriptedDesktop desktop;
    desktop.ExpectSave(NwbExportDialog(), dir.Path("a.nwb"));
    testing::ScriptedPrompts prompts;
    ScriptedForm host;
    host.Steps.push_back([](NwbForm&) { return true; });
    KeepingWriter writer;
    NwbForm form;
    auto ws = std::make_unique<engine::Workspace>();
    testing::RecordedSignalRun::Fill(*ws);
    // The optional last argument passes the recorded signal. Without it, the export has no samples
    // to write into acquisition.
    ASSERT_TRUE(NwbExportClick(*ws, data, std::nullopt, form, prompts, desktop, ops, writer, host,
                               &signal));
    ASSERT_TRUE(writer.Last);
    const Dataset* samples = writer.Last->FindDataset("/acquisition/spike_input/data");
    ASSERT_NE(samples, nullptr);
    // The samples reach the writer unchanged, as a vector of int32.
    EXPECT_EQ(std::get<std::vector<std::int32_t>>(samples->Values), signal.Samples);
}

}  // namespace
}  // namespace kmx::files
