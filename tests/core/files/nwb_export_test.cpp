/*
 * Tests the NWB export. NwbFileContent turns a workspace of sweep parameters, point list and
 * response lists into a HierarchicalData tree, and the tests check its datasets, attributes and
 * links at their NWB paths. Stopped gives one stopped run and RecordedStopped a 1 kHz recorded
 * signal for it. CountingUuids and Session keep the output the same on every run. The time,
 * code-page text, UUID and session-start helpers are checked on their own. ExportNwb is driven
 * through ScriptedPrompts and FakeWriter to show that the refusals tested prompt and write no
 * file, and that an existing file is replaced only after a yes.
 */
#include "files/nwb_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/posix_file_ops.h"
#include "support/file_fixtures.h"
#include "support/scripted_prompts.h"

namespace kmx::files {
namespace {

using namespace std::chrono;

// Numbered identifiers, so that a file's content is the same on every run.
UuidSource CountingUuids() {
    // Each call gives a fresh counter, so each export's identifiers start again at id-1.
    return [n = 0]() mutable { return "id-" + std::to_string(++n); };
}

NwbSession Session() {
    NwbSession s;
    // The +01:00 zone of this start is the zone a date of birth without a time is given below.
    s.SessionStart = "2024-03-01T09:30:00+01:00";
    s.StartOrigin = NwbSession::Origin::Given;
    s.CreateDate = "2024-03-02T10:00:00+00:00";
    return s;
}

// Frequency against level of tone 1, two repetitions, a cycle of 5 + 5 + 50 + 5 + 300 = 365 ms
// with tone 2 off: a late spike (400 ms, past the cycle), an empty response, a failed point and
// a second repetition stopped after two points.
engine::Workspace Stopped() {
    engine::Workspace ws;
    // The expectations read these values in seconds and Hz, for example a tone 1 delay of 0.005 s
    // and a tone 2 pause of 0.1 s. SineOffAmplitude leaves tone 2 off, so each of its levels is
    // NaN.
    ws.MParams.Value = {1000000, 8000000, 20000, engine::SineOffAmplitude, 5, 10, 5, 2, 50, 20, 5,
                        2,       300,     100};
    // The expectations show 7 as counted phases T1 T2 T3 of tone 1, and 2 as T2 of tone 2.
    ws.MParams.MessWin1 = 7;
    ws.MParams.MessWin2 = 2;
    // Point texts hold thousandths: 1000000;20000 comes out as 1000 Hz at level 20.
    ws.MessList = {"1000000;20000", "1000000;40000", "2000000;20000"};
    // Repetition 1 holds pairs of millisecond and count, so 12,1;400,3 gives 4 spikes. The empty
    // response gives none, and X marks a failed point.
    ws.ErgList[1] = {"12,1;400,3;", "", "X"};
    // Repetition 2 stops after two of the three points.
    ws.ErgList[2] = {"7,2;", "30,1;"};
    ws.MAnzWieder = 2;
    return ws;
}

template <typename T>
const std::vector<T>& Values(const HierarchicalData& data, const std::string& path) {
    const Dataset* d = data.FindDataset(path);
    static const std::vector<T> none;
    EXPECT_NE(d, nullptr) << path;
    if (!d) return none;
    EXPECT_TRUE(std::holds_alternative<std::vector<T>>(d->Values)) << path;
    return std::holds_alternative<std::vector<T>>(d->Values) ? std::get<std::vector<T>>(d->Values)
                                                             : none;
}

std::string TextOf(const HierarchicalData& data, const std::string& path) {
    const auto& v = Values<std::string>(data, path);
    return v.empty() ? "<none>" : v[0];
}

TEST(NwbExport, TrialsAndSpikesFollowTheLists) {
    const auto data = NwbFileContent(Stopped(), {}, Session(), CountingUuids());
    ASSERT_TRUE(data);
    const std::string t = "/intervals/trials/";
    EXPECT_EQ(Values<std::int64_t>(*data, t + "repetition"),
              (std::vector<std::int64_t>{1, 1, 1, 2, 2}));
    EXPECT_EQ(Values<std::int64_t>(*data, t + "point_index"),
              (std::vector<std::int64_t>{0, 1, 2, 0, 1}));
    // End to end; the late spike stretches its presentation to the end of its millisecond.
    EXPECT_EQ(Values<double>(*data, t + "start_time"),
              (std::vector<double>{0, 0.401, 0.766, 1.131, 1.496}));
    EXPECT_EQ(Values<double>(*data, t + "stop_time"),
              (std::vector<double>{0.401, 0.766, 1.131, 1.496, 1.861}));
    // 4 = 1 + 3 from 12,1;400,3; the failed X counts 0.
    EXPECT_EQ(Values<std::int64_t>(*data, t + "spike_count"),
              (std::vector<std::int64_t>{4, 0, 0, 2, 1}));
    using B = Boolean;
    EXPECT_EQ(Values<Boolean>(*data, t + "failed"),
              (std::vector<Boolean>{B::False, B::False, B::True, B::False, B::False}));
    EXPECT_EQ(Values<double>(*data, t + "tone1_frequency"),
              (std::vector<double>{1000, 1000, 2000, 1000, 1000}));
    EXPECT_EQ(Values<double>(*data, t + "tone1_level"), (std::vector<double>{20, 40, 20, 20, 40}));
    EXPECT_EQ(Values<double>(*data, t + "tone2_frequency")[0], 8000);
    for (double level : Values<double>(*data, t + "tone2_level")) EXPECT_TRUE(std::isnan(level));
    EXPECT_EQ(Values<std::string>(*data, t + "tone1_counted_phases")[0], "T1 T2 T3");
    EXPECT_EQ(Values<std::string>(*data, t + "tone2_counted_phases")[0], "T2");
    // Times in seconds, as every time in NWB.
    EXPECT_EQ(Values<double>(*data, t + "tone1_delay")[0], 0.005);
    EXPECT_EQ(Values<double>(*data, t + "tone2_pause")[0], 0.1);
    EXPECT_EQ(Values<std::string>(*data, t + "point_text")[1], "1000000;40000");

    // Every spike once; n spikes of one millisecond spread inside it.
    const auto& spikes = Values<double>(*data, "/units/spike_times");
    // n spikes in millisecond t lie at t + k/(n+1): one at 12 ms gives 12.5 ms, and three at 400
    // ms give 400.25, 400.5 and 400.75. Repetition 2's spikes are offset by their presentation
    // starts, 1131 and 1496 ms.
    const std::vector<double> expected = {0.0125,
                                          0.40025,
                                          0.4005,
                                          0.40075,
                                          (1131 + 7 + 1.0 / 3) / 1000,
                                          (1131 + 7 + 2.0 / 3) / 1000,
                                          (1496 + 30.5) / 1000};
    ASSERT_EQ(spikes.size(), expected.size());
    for (std::size_t i = 0; i < spikes.size(); ++i) EXPECT_DOUBLE_EQ(spikes[i], expected[i]) << i;
    // One unit, so one index entry: the end of its 7 spikes.
    EXPECT_EQ(Values<std::uint64_t>(*data, "/units/spike_times_index"),
              std::vector<std::uint64_t>{7});
    // Observed: all but the failed presentation, adjoining ones joined.
    EXPECT_EQ(Values<double>(*data, "/units/obs_intervals"),
              (std::vector<double>{0, 0.766, 1.131, 1.861}));
    // Two rows of start and stop, because the failed presentation from 0.766 to 1.131 splits the
    // observed time.
    EXPECT_EQ(data->FindDataset("/units/obs_intervals")->Shape, (std::vector<std::size_t>{2, 2}));
    // The one unit ends after its 2 intervals.
    EXPECT_EQ(Values<std::uint64_t>(*data, "/units/obs_intervals_index"),
              std::vector<std::uint64_t>{2});
}

// The stopped run above as recorded through the audio interface at 1 kHz: its first repetition's
// three presentations and the first of the second; the last presentation has no signal.
NwbOptions::Signal RecordedStopped(bool volts) {
    NwbOptions::Signal signal;
    signal.Index.SampleRate = 1000.0;
    // FileRate is the rate the file holds and Index.SampleRate the rate the index states; the
    // refusal test makes them differ.
    signal.FileRate = 1000.0;
    if (volts) {
        // Volts at full scale and amplifier gain. Without them the samples stay in full-scale
        // units.
        signal.Index.VoltsAtFullScale = 2.0;
        signal.Index.AmplifierGain = 1000.0;
    }
    const std::vector<std::pair<std::string, std::uint64_t>> played = {{"1000000;20000", 100},
                                                                       {"1000000;40000", 600},
                                                                       {"2000000;20000", 1000},
                                                                       {"1000000;20000", 1500}};
    // Start samples 100, 600, 1000 and 1500 become trial starts 0.1, 0.6, 1.0 and 1.5 s at 1 kHz.
    for (const auto& [text, start] : played)
        signal.Index.Presentations.push_back({1, 1, text, {start, 365, 10, 0.0}, 0, 0, 0});
    signal.Samples.assign(1900, 0);
    // One nonzero sample, so a stored copy that lost or moved data would not compare equal.
    signal.Samples[5] = 1 << 22;
    // The signal ends at 1900 samples, 1.9 s, where the unrecorded fifth presentation is placed.
    signal.Index.EndSamples = 1900;
    return signal;
}

TEST(NwbExport, ARecordedSignalGoesIntoAcquisitionAndTheTrialsLieAtItsTimes) {
    for (const bool volts : {false, true}) {
        SCOPED_TRACE(volts);
        const NwbOptions::Signal signal = RecordedStopped(volts);
        NwbOptions options;
        options.RecordedSignal = &signal;
        const auto data = NwbFileContent(Stopped(), options, Session(), CountingUuids());
        ASSERT_TRUE(data);
        // At the card, from the signal's first sample; the one without signal after its end.
        EXPECT_EQ(Values<double>(*data, "/intervals/trials/start_time"),
                  (std::vector<double>{0.1, 0.6, 1.0, 1.5, 1.9}));
        // The 0.1 s start plus the first presentation's 12.5 ms spike.
        EXPECT_EQ(Values<double>(*data, "/units/spike_times")[0], 0.1125);
        const Dataset* samples = data->FindDataset("/acquisition/spike_input/data");
        ASSERT_NE(samples, nullptr);
        // The samples are stored unchanged as 32-bit integers, and in chunks.
        EXPECT_EQ(std::get<std::vector<std::int32_t>>(samples->Values), signal.Samples);
        EXPECT_GT(samples->ChunkRows, 0u);
        // The stimulus device is the one in software, not the serial box.
        const auto* device = data->FindGroup("/general/devices/Kalomedrix V1.0");
        ASSERT_NE(device, nullptr);
        const auto& description =
            std::get<std::string>(*FindAttribute(device->Attributes, "description"));
        EXPECT_NE(description.find("in software on an audio interface"), std::string::npos);
        EXPECT_EQ(description.find("serial line"), std::string::npos);
        const auto* unit = FindAttribute(samples->Attributes, "unit");
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(std::get<std::string>(*unit), volts ? "volts" : "full-scale units");
        // conversion turns a stored sample into the unit: 1 / 8388608 per step, times volts at
        // full scale over gain when in volts, so 2.0 / 1000 / 8388608.
        EXPECT_DOUBLE_EQ(std::get<double>(*FindAttribute(samples->Attributes, "conversion")),
                         volts ? 2.0 / 1000.0 / 8388608.0 : 1.0 / 8388608.0);
        const Dataset* start = data->FindDataset("/acquisition/spike_input/starting_time");
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(std::get<double>(*FindAttribute(start->Attributes, "rate")), 1000.0);
        // In volts an ElectricalSeries, whose electrode leads through its group to the device.
        const auto* series = data->FindGroup("/acquisition/spike_input");
        ASSERT_NE(series, nullptr);
        EXPECT_EQ(std::get<std::string>(*FindAttribute(series->Attributes, "neurodata_type")),
                  volts ? "ElectricalSeries" : "TimeSeries");
        const Dataset* region = data->FindDataset("/acquisition/spike_input/electrodes");
        // Only a signal in volts gets an electrodes region.
        ASSERT_EQ(region != nullptr, volts);
        if (!volts) continue;
        const std::string table = "/general/extracellular_ephys/electrodes";
        EXPECT_EQ(std::get<ObjectReference>(*FindAttribute(region->Attributes, "table")).Path,
                  table);
        EXPECT_EQ(std::get<std::vector<std::int64_t>>(region->Values),
                  std::vector<std::int64_t>{0});
        const auto& groups = Values<ObjectReference>(*data, table + "/group");
        ASSERT_EQ(groups.size(), 1u);
        ASSERT_NE(data->FindGroup(groups[0].Path), nullptr);
        // The single link is the electrode group's device entry, and its target group exists.
        ASSERT_EQ(data->Links.size(), 1u);
        EXPECT_EQ(data->Links[0].Path, groups[0].Path + "/device");
        EXPECT_NE(data->FindGroup(data->Links[0].Target), nullptr);
    }
    // Data counted again from the signal say with what, beside the run's own detector.
    NwbOptions::Signal recounted = RecordedStopped(false);
    // A recount threshold that differs from the run's own, so the series comments must name both.
    recounted.Index.CountedThreshold = 0.3;
    NwbOptions options;
    options.RecordedSignal = &recounted;
    const auto data = NwbFileContent(Stopped(), options, Session(), CountingUuids());
    ASSERT_TRUE(data);
    const auto* series = data->FindGroup("/acquisition/spike_input");
    ASSERT_NE(series, nullptr);
    const std::string comments =
        std::get<std::string>(*FindAttribute(series->Attributes, "comments"));
    EXPECT_NE(comments.find("during the run: a crossing of 0.5 full scale"), std::string::npos);
    EXPECT_NE(comments.find("counted again from this signal: a crossing of 0.3 full scale"),
              std::string::npos)
        << comments;
}

TEST(NwbExport, ASignalOfOtherDataIsRefused) {
    testing::TempDir dir;
    NwbOptions::Signal signal = RecordedStopped(false);
    // 48000 Hz in the file against 1000 Hz in the index must stop the export before anything is
    // written.
    signal.FileRate = 48000.0;
    NwbOptions options;
    options.RecordedSignal = &signal;
    testing::ScriptedPrompts ask;
    ask.ExpectMessage("Achtung",
                      "Das Signal passt nicht zu den Daten: Abtastrate 48000 Hz statt 1000 Hz "
                      "laut Index");
    platform::PosixFileOps fileOps;
    // Any call to this writer fails the test.
    struct NoWriter final : HierarchicalWriter {
        std::optional<std::string> FileImage(const HierarchicalData&, std::string&) override {
            ADD_FAILURE() << "nothing is written";
            return std::nullopt;
        }
    } writer;
    // Overwrite::Always rules out the overwrite question, so the mismatch message is the only
    // prompt.
    EXPECT_FALSE(ExportNwb(Stopped(), "", dir.Path("out.nwb"), options, ask, fileOps, writer,
                           Overwrite::Always, CountingUuids()));
    // No output file, not even a partial one.
    EXPECT_TRUE(dir.Files().empty());
}

TEST(NwbExport, TypedObjectsCarryIdsDescriptionsAndTheSchema) {
    engine::Workspace ws = Stopped();
    // Two calibration rows; the second, at 2000 with delta 5, gives the level corrections 0 and 5.
    ws.CalibUse = true;
    ws.Calibration.CalibCount = 2;
    ws.Calibration.CalibFreq[1] = 2000;
    ws.Calibration.CalibDelta[1] = 5;
    const auto data = NwbFileContent(ws, {}, Session(), CountingUuids());
    ASSERT_TRUE(data);
    const auto* root = data->FindGroup("/");
    ASSERT_NE(root, nullptr);
    // The root carries the NWB version and a reference to the schemas stored under
    // /specifications.
    EXPECT_EQ(std::get<std::string>(*FindAttribute(root->Attributes, "nwb_version")), "2.7.0");
    EXPECT_EQ(std::get<ObjectReference>(*FindAttribute(root->Attributes, ".specloc")).Path,
              "/specifications");
    for (const char* path :
         {"/identifier", "/session_description", "/session_start_time",
          "/timestamps_reference_time", "/file_create_date", "/general/notes",
          "/specifications/core/2.7.0/namespace", "/specifications/core/2.7.0/nwb.file",
          "/specifications/hdmf-common/1.8.0/table", "/general/experiment_description",
          "/general/stimulus"})
        EXPECT_NE(data->FindDataset(path), nullptr) << path;
    for (const char* path :
         {"/acquisition", "/analysis", "/stimulus/presentation", "/stimulus/templates",
          "/general/devices/Kalomedrix V1.0", "/analysis/sweep", "/analysis/calibration"})
        EXPECT_NE(data->FindGroup(path), nullptr) << path;
    EXPECT_EQ(
        Values<std::string>(*data, "/general/keywords"),
        (std::vector<std::string>{"auditory", "tuning curve", "tone frequency", "tone level"}));
    EXPECT_EQ(Values<Boolean>(*data, "/analysis/sweep/logarithmic"),
              (std::vector<Boolean>{Boolean::False, Boolean::False}));
    EXPECT_EQ(Values<std::string>(*data, "/analysis/sweep/unit"),
              (std::vector<std::string>{"Hz", "dB SPL"}));

    std::set<std::string> ids;
    // One set of object_id values across groups and datasets, so a duplicate anywhere in the file
    // fails.
    auto check = [&](const std::string& path, const std::vector<Attribute>& attrs) {
        // NWB names types by neurodata_type alone.
        EXPECT_EQ(FindAttribute(attrs, "data_type"), nullptr) << path;
        const auto* type = FindAttribute(attrs, "neurodata_type");
        if (!type) return;
        const auto* id = FindAttribute(attrs, "object_id");
        ASSERT_NE(id, nullptr) << path;
        EXPECT_TRUE(ids.insert(std::get<std::string>(*id)).second) << path;
        const std::string name = std::get<std::string>(*type);
        // Columns and indexes of a table need a description of more than 10 characters.
        if (name == "VectorData" || name == "VectorIndex") {
            const auto* description = FindAttribute(attrs, "description");
            ASSERT_NE(description, nullptr) << path;
            EXPECT_GT(std::get<std::string>(*description).size(), 10u) << path;
        }
        // An index's target is its column: the index path is the target's path plus _index.
        if (const auto* target = FindAttribute(attrs, "target")) {
            EXPECT_EQ(std::get<ObjectReference>(*target).Path + "_index", path);
        }
    };
    for (const auto& g : data->Groups) check(g.Path, g.Attributes);
    for (const auto& d : data->Datasets) check(d.Path, d.Attributes);
    EXPECT_EQ(Values<double>(*data, "/analysis/calibration/level_correction"),
              (std::vector<double>{0, 5}));
    // The identifier comes from the UuidSource, here as id-N.
    EXPECT_EQ(TextOf(*data, "/identifier").rfind("id-", 0), 0u);
}

TEST(NwbExport, SessionTextsFollowWhatIsKnown) {
    struct Case {
        std::string Comment;
        NwbSession::Origin Origin;
        NwbOptions Options;
        std::string Description;
        std::string NoteHas;
        std::string Device;
    };
    NwbOptions subject;
    subject.Subject.SubjectId = "M7";
    subject.MeasuredWith = engine::SimulationMode;
    NwbOptions hardware;
    hardware.MeasuredWith = engine::HardwareDevice;
    // Case one converts a comment in an 8-bit code page to UTF-8, and case two keeps one already
    // in UTF-8. Case three builds the description from the sweep when there is no comment. Each
    // case's notes must say where the session start came from.
    const Case cases[] = {
        // An old file's code page bytes come out as UTF-8; text the program wrote stays.
        {"Maus \xfc \x80",
         NwbSession::Origin::FileTime,
         {},
         "Maus \xc3\xbc \xe2\x82\xac",
         "modification time of the parameter file Daten.KMX",
         "Kalomedrix V1.0"},
        {"Zelle \xc3\xa4", NwbSession::Origin::ExportTime, subject, "Zelle \xc3\xa4",
         "defaulted to the time of this export", "Simulation"},
        {"", NwbSession::Origin::Given, hardware,
         "Kalomedrix measurement: frequency of tone 1 from 5000 to 100000 Hz, against level of "
         "tone 1 from 5 to 10 dB; 2 repetition(s).",
         "Exported by Kalomedrix from Daten.KMX.", "Kalomedrix V1.0"},
    };
    for (const Case& c : cases) {
        engine::Workspace ws = Stopped();
        ws.Comment = c.Comment;
        NwbSession session = Session();
        session.StartOrigin = c.Origin;
        // The notes name the parameter file only by its base name, Daten.KMX.
        session.SourceName = "/data/Daten.KMX";
        session.SessionId = "Daten";
        const auto data = NwbFileContent(ws, c.Options, session, CountingUuids());
        ASSERT_TRUE(data);
        EXPECT_EQ(TextOf(*data, "/session_description"), c.Description);
        EXPECT_NE(TextOf(*data, "/general/notes").find(c.NoteHas), std::string::npos)
            << TextOf(*data, "/general/notes");
        EXPECT_NE(data->FindGroup("/general/devices/" + c.Device), nullptr) << c.Device;
        // A subject group appears only when some subject field is given.
        EXPECT_EQ(data->FindGroup("/general/subject") != nullptr, !c.Options.Subject.Empty());
        // The experiment in words, always; the session after its data file.
        EXPECT_EQ(
            TextOf(*data, "/general/experiment_description").rfind("Kalomedrix measurement:", 0),
            0u);
        EXPECT_EQ(TextOf(*data, "/general/session_id"), "Daten");
        const bool unknownDevice = !c.Options.MeasuredWith.has_value();
        const auto& deviceDescription = std::get<std::string>(*FindAttribute(
            data->FindGroup("/general/devices/" + c.Device)->Attributes, "description"));
        // Only without MeasuredWith does the device description say the device is not recorded.
        EXPECT_EQ(deviceDescription.find("does not record") != std::string::npos, unknownDevice);
    }
}

TEST(NwbExport, NothingMeasuredGivesTheSessionOnly) {
    engine::Workspace ws;
    ws.CalibUse = true;  // used, but no table at hand
    const auto data = NwbFileContent(ws, {}, Session(), CountingUuids());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->FindGroup("/intervals/trials"), nullptr);
    EXPECT_EQ(data->FindGroup("/units"), nullptr);
    EXPECT_EQ(data->FindGroup("/analysis/calibration"), nullptr);
    const std::string notes = TextOf(*data, "/general/notes");
    // The notes say there is no data and that the calibration table was not given.
    EXPECT_NE(notes.find("holds no measured data"), std::string::npos);
    EXPECT_NE(notes.find("which the export was not given"), std::string::npos);
}

TEST(NwbExport, TimesAndTexts) {
    // Accepted forms become date T hh:mm:ss with an hh:mm offset: a space, missing seconds, a
    // lowercase t, Z and an hour-only offset are completed, and fractional seconds are kept.
    // Refused are: no zone, 29 February 2023, hour 24, a one-digit offset minute, a dot without
    // digits, another order and empty text.
    const std::pair<std::string, std::optional<std::string>> times[] = {
        {"2024-03-01T09:30:00+01:00", "2024-03-01T09:30:00+01:00"},
        {"2024-03-01 09:30+0100", "2024-03-01T09:30:00+01:00"},
        {"2024-03-01t09:30:05.250Z", "2024-03-01T09:30:05.250+00:00"},
        {"2024-02-29T23:59:59-05", "2024-02-29T23:59:59-05:00"},
        {"2024-03-01T09:30:00", std::nullopt},  // no zone
        {"2023-02-29T10:00Z", std::nullopt},
        {"2024-03-01T24:00Z", std::nullopt},
        {"2024-03-01T09:30:00+01:0", std::nullopt},
        {"2024-03-01T09:30:00.Z", std::nullopt},
        {"01.03.2024 09:30", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, normal] : times) EXPECT_EQ(NormalizedIsoDateTime(text), normal) << text;
    // Sub-seconds are dropped, not rounded: 5.900 s gives 05.
    EXPECT_EQ(IsoDateTime(sys_days{2024y / 3 / 1} + 8h + 30min + 5s + 900ms),
              "2024-03-01T08:30:05+00:00");

    // ASCII passes unchanged; each other byte is mapped to a UTF-8 sequence of its own.
    EXPECT_EQ(EightBitTextToUtf8("plain"), "plain");
    EXPECT_EQ(EightBitTextToUtf8("\xe4\xf6\xfc\xdf"), "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f");
    EXPECT_EQ(EightBitTextToUtf8("\x80\x81\x9f"), "\xe2\x82\xac\xc2\x81\xc5\xb8");
    // A lone lead byte or an overlong form is no UTF-8: the whole text is the code page.
    EXPECT_EQ(EightBitTextToUtf8("\xc3\xa4\xc3"), "\xc3\x83\xc2\xa4\xc3\x83");
    EXPECT_EQ(EightBitTextToUtf8("\xc0\xaf"), "\xc3\x80\xc2\xaf");

    // Version 4 layout: 36 characters, 4 at position 14 and one of 8, 9, a or b at 19; two calls
    // must differ.
    const std::string id = RandomUuid4();
    ASSERT_EQ(id.size(), 36u);
    EXPECT_EQ(id[14], '4');
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
    EXPECT_NE(RandomUuid4(), id);
}

TEST(NwbExport, TheSessionStartDefaultsToTheFilesTime) {
    testing::TempDir dir;
    const std::string path = dir.Path("Daten.KMX");
    testing::WriteBytes(path, "x");
    const auto when = sys_days{2023y / 7 / 14} + 12h;
    // Sets the file's modification time to 2023-07-14 12:00 UTC.
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::from_sys(
                                               time_point_cast<system_clock::duration>(when)));
    const auto now = sys_days{2024y / 1 / 2} + 3h;
    // With no start given, the start is the file's time with origin FileTime, and the creation
    // date is now.
    const auto fromFile = NwbSessionFor({}, path, now);
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(fromFile->SessionStart, "2023-07-14T12:00:00+00:00");
    EXPECT_EQ(fromFile->StartOrigin, NwbSession::Origin::FileTime);
    EXPECT_EQ(fromFile->CreateDate, "2024-01-02T03:00:00+00:00");
    // A missing file falls back to now, with origin ExportTime.
    const auto noFile = NwbSessionFor({}, dir.Path("fehlt.KMX"), now);
    ASSERT_TRUE(noFile);
    EXPECT_EQ(noFile->StartOrigin, NwbSession::Origin::ExportTime);
    EXPECT_EQ(noFile->SessionStart, "2024-01-02T03:00:00+00:00");
    NwbOptions given;
    given.SessionStart = "2024-01-01 08:00Z";
    EXPECT_EQ(NwbSessionFor(given, path, now)->SessionStart, "2024-01-01T08:00:00+00:00");
    // A text that is no ISO time gives no session at all.
    given.SessionStart = "gestern";
    EXPECT_FALSE(NwbSessionFor(given, path, now));
}

TEST(NwbExport, ADamagedResponseNeverPutsASpikeOutsideItsPresentation) {
    engine::Workspace ws = Stopped();
    // A negative time, pairs out of order, two pairs of one millisecond, a fraction.
    ws.ErgList[1] = {"30,1;-5,2;10,2;", "7,2;7,1;6.5,1;", "X"};
    ws.ErgList[2] = {"", "1,1;"};
    const auto data = NwbFileContent(ws, {}, Session(), CountingUuids());
    ASSERT_TRUE(data);
    const auto& spikes = Values<double>(*data, "/units/spike_times");
    EXPECT_TRUE(std::is_sorted(spikes.begin(), spikes.end()));
    // 3 + 4 + 1 from the two responses of repetition 1 and the one spike of repetition 2.
    EXPECT_EQ(spikes.size(), 8u) << "the two spikes at -5 ms are left out";
    const auto& starts = Values<double>(*data, "/intervals/trials/start_time");
    const auto& stops = Values<double>(*data, "/intervals/trials/stop_time");
    // The first presentation's three spikes must lie inside it; spikes[2] is the last of them.
    EXPECT_GT(spikes.front(), starts[0]);
    EXPECT_LT(spikes[2], stops[0]);
    EXPECT_EQ(Values<std::int64_t>(*data, "/intervals/trials/spike_count"),
              (std::vector<std::int64_t>{3, 4, 0, 0, 1}));
    const std::string notes = TextOf(*data, "/general/notes");
    EXPECT_NE(notes.find("1 response entry at a negative time or at no time, with 2 spike(s), "
                         "was left out"),
              std::string::npos)
        << notes;
    EXPECT_NE(notes.find("the spikes of 2 response(s) were not in the order of their times"),
              std::string::npos)
        << notes;
}

TEST(NwbExport, TheSubjectAsNwbHoldsItAndWhatDandiStillNeeds) {
    NwbOptions options;
    NwbSubject& s = options.Subject;
    // Expected trimmed to M7.
    s.SubjectId = " M7 ";
    s.Species = "Mus musculus";
    // Sex and age are expected upper-cased.
    s.Sex = "f";
    s.Age = "p90d";
    s.AgeReference = "gestational";
    s.DateOfBirth = "2023-12-01";
    s.Weight = "0.025 kg";
    const auto data = NwbFileContent(Stopped(), options, Session(), CountingUuids());
    ASSERT_TRUE(data);
    EXPECT_EQ(TextOf(*data, "/general/subject/subject_id"), "M7");
    EXPECT_EQ(TextOf(*data, "/general/subject/sex"), "F");
    EXPECT_EQ(TextOf(*data, "/general/subject/age"), "P90D");
    EXPECT_EQ(std::get<std::string>(*FindAttribute(
                  data->FindDataset("/general/subject/age")->Attributes, "reference")),
              "gestational");
    // A date alone: midnight in the zone of the session start.
    EXPECT_EQ(TextOf(*data, "/general/subject/date_of_birth"), "2023-12-01T00:00:00+01:00");
    EXPECT_EQ(TextOf(*data, "/general/subject/weight"), "0.025 kg");
    // No strain given, so no strain dataset.
    EXPECT_EQ(data->FindDataset("/general/subject/strain"), nullptr);
    // A complete subject adds no DANDI note.
    EXPECT_EQ(TextOf(*data, "/general/notes").find("DANDI"), std::string::npos);

    options.Subject = {};
    // With the species alone, the notes list the fields DANDI still requires.
    options.Subject.Species = "Rattus norvegicus";
    const auto partial = NwbFileContent(Stopped(), options, Session(), CountingUuids());
    EXPECT_NE(TextOf(*partial, "/general/notes")
                  .find("Not ready for the DANDI archive, which requires the subject's "
                        "subject_id, sex, age or date_of_birth."),
              std::string::npos)
        << TextOf(*partial, "/general/notes");
}

// Makes a fixed image, or refuses.
class FakeWriter final : public HierarchicalWriter {
public:
    // Counts each call. When refusing it sets error, which the export puts at the end of its
    // message.
    std::optional<std::string> FileImage(const HierarchicalData&, std::string& error) override {
        ++Calls;
        if (Refuse) error = "no memory";
        return Refuse ? std::nullopt : std::optional<std::string>("HDF5 image");
    }
    bool Refuse = false;
    int Calls = 0;
};

TEST(NwbExport, RefusalsWriteNothing) {
    testing::TempDir dir;
    platform::PosixFileOps ops;
    const std::string out = dir.Path("a.nwb");
    {
        FakeWriter writer;
        testing::ScriptedPrompts prompts;
        NwbOptions options;
        options.SessionStart = "morgen";
        prompts.ExpectMessage("Achtung",
                              "Der Sitzungsbeginn morgen ist kein Zeitpunkt nach ISO 8601 mit "
                              "Zeitzone, wie 2024-03-01T09:30:00+01:00!");
        // The bad session start is found before any image is made, so the writer is never called.
        EXPECT_FALSE(ExportNwb(Stopped(), "", out, options, prompts, ops, writer));
        EXPECT_EQ(writer.Calls, 0);
    }
    {
        FakeWriter writer;
        writer.Refuse = true;
        testing::ScriptedPrompts prompts;
        prompts.ExpectMessage("Achtung", "Kann " + out + " nicht als NWB-Datei anlegen: no memory");
        EXPECT_FALSE(ExportNwb(Stopped(), "", out, {}, prompts, ops, writer));
    }
    {
        // A damaged file claiming two billion spikes in one millisecond, many times over.
        engine::Workspace ws = Stopped();
        // Two pairs of two billion spikes push the export past 1 GB, and it stops before the
        // writer.
        ws.ErgList[1][0] = "1,2000000000;2,2000000000;";
        FakeWriter writer;
        testing::ScriptedPrompts prompts;
        prompts.ExpectMessage(
            "Achtung",
            "Der Export nach " + out + " würde größer als 1 GB; es wurde nichts geschrieben!");
        EXPECT_FALSE(ExportNwb(ws, "", out, {}, prompts, ops, writer));
        EXPECT_EQ(writer.Calls, 0);
    }
    {
        // --dandi: every field DANDI requires, or nothing is written; a species in another form
        // is refused in any case.
        FakeWriter writer;
        testing::ScriptedPrompts prompts;
        NwbOptions options;
        // Dandi needs sex and an age or date of birth; subject id and species alone are refused.
        options.Dandi = true;
        options.Subject.SubjectId = "M7";
        options.Subject.Species = "Mus musculus";
        prompts.ExpectMessage("Achtung",
                              "Für das DANDI-Archiv fehlt vom Versuchstier: Geschlecht, Alter oder "
                              "Geburtsdatum. Es wurde nichts geschrieben!");
        EXPECT_FALSE(ExportNwb(Stopped(), "", out, options, prompts, ops, writer));
        options.Dandi = false;
        // A species neither in genus-species form nor a taxonomy link is refused even without
        // Dandi.
        options.Subject.Species = "Maus";
        prompts.ExpectMessage(
            "Achtung",
            "Die Spezies Maus ist weder ein lateinischer Name aus Gattung und Art (wie Mus "
            "musculus) noch ein Link in die NCBI-Taxonomie (wie "
            "http://purl.obolibrary.org/obo/NCBITaxon_10090)!");
        EXPECT_FALSE(ExportNwb(Stopped(), "", out, options, prompts, ops, writer));
        // Neither refusal reached the writer.
        EXPECT_EQ(writer.Calls, 0);
    }
    // All refusals above left the folder empty.
    EXPECT_TRUE(dir.Files().empty());
    {
        testing::WriteBytes(out, "old");
        FakeWriter writer;
        testing::ScriptedPrompts prompts;
        // No to the overwrite question keeps the old file.
        prompts.ExpectYesNo("Export", "Achtung, Datei vorhanden, überschreiben?", false);
        EXPECT_FALSE(ExportNwb(Stopped(), "", out, {}, prompts, ops, writer));
        EXPECT_EQ(testing::ReadBytes(out), "old");
        testing::ScriptedPrompts yes;
        yes.ExpectYesNo("Export", "Achtung, Datei vorhanden, überschreiben?", true);
        // Yes writes the writer's image in its place.
        EXPECT_TRUE(ExportNwb(Stopped(), "", out, {}, yes, ops, writer));
        EXPECT_EQ(testing::ReadBytes(out), "HDF5 image");
    }
}

}  // namespace
}  // namespace kmx::files
