// The NWB export read back with the HDF5 library: kmx export nwb compared with kmx export csv of
// the same file (every presentation once, every spike once in its presentation, the swept
// parameters per trial), and the files of edge workspaces checked for what every NWB reader
// relies on (rows, index ends, spikes ascending inside their trials and the observed spans, no
// attribute NWB does not know).
#include <gtest/gtest.h>
#include <hdf5.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "engine/workspace.h"
#include "files/nwb_export.h"
#include "files/parameter_file.h"
#include "platform/hdf5_writer.h"
#include "platform/posix_file_ops.h"
#include "support/file_fixtures.h"
#include "support/scripted_prompts.h"

namespace kmx {
namespace {

// Builds one shell command from KMX_CLI and the arguments, each wrapped in single quotes so that
// values with spaces such as "Mus musculus" stay one argument, and drops stderr. The result is the
// exit status, or -1 when the child ended without exiting normally, for example on a signal.
int Kmx(const std::vector<std::string>& args) {
    std::string command = KMX_CLI;
    for (const auto& a : args) command += " '" + a + "'";
    // std::system returns a wait status, not the exit code; WIFEXITED and WEXITSTATUS decode it.
    const int raw = std::system((command + " 2>/dev/null").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Read-only view of one HDF5 file for the checks below. It owns the file handle and closes it once
// in the destructor, which is why copying is deleted. Every reader takes an absolute path inside
// the file.
class File {
public:
    // When H5Fopen fails, Id is negative: the destructor then skips the close, and each later read
    // fails its own expectation.
    explicit File(const std::string& path)
        : Id(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT)) {}
    ~File() {
        if (Id >= 0) H5Fclose(Id);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens the dataset, sizes the vector to the number of elements and has HDF5 convert the
    // file's type into memType. An empty dataset skips H5Dread. A missing dataset fails the
    // expectation and gives an empty vector.
    template <typename T>
    std::vector<T> Read(const std::string& path, hid_t memType) const {
        const hid_t set = H5Dopen2(Id, path.c_str(), H5P_DEFAULT);
        EXPECT_GE(set, 0) << path;
        if (set < 0) return {};
        const hid_t space = H5Dget_space(set);
        // Counts elements over all dimensions, so a 2-D dataset comes back flattened: a 3 x 2
        // dataset gives six values in row order.
        std::vector<T> values(static_cast<std::size_t>(H5Sget_simple_extent_npoints(space)));
        if (!values.empty()) {
            EXPECT_GE(H5Dread(set, memType, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()), 0);
        }
        H5Sclose(space);
        H5Dclose(set);
        return values;
    }
    std::vector<double> Doubles(const std::string& path) const {
        return Read<double>(path, H5T_NATIVE_DOUBLE);
    }
    std::vector<std::int64_t> Ints(const std::string& path) const {
        return Read<std::int64_t>(path, H5T_NATIVE_INT64);
    }
    std::vector<std::uint64_t> Indices(const std::string& path) const {
        return Read<std::uint64_t>(path, H5T_NATIVE_UINT64);
    }
    // Variable-length UTF-8 strings. HDF5 allocates each char*; the texts are copied into
    // std::string before the buffers are handed back with H5free_memory.
    std::vector<std::string> Texts(const std::string& path) const {
        const hid_t type = H5Tcopy(H5T_C_S1);
        H5Tset_size(type, H5T_VARIABLE);
        H5Tset_cset(type, H5T_CSET_UTF8);
        auto raw = Read<char*>(path, type);
        std::vector<std::string> texts(raw.begin(), raw.end());
        for (char* p : raw) H5free_memory(p);
        H5Tclose(type);
        return texts;
    }
    // A boolean column (h5py's enumeration FALSE = 0, TRUE = 1).
    std::vector<bool> Bools(const std::string& path) const {
        // The memory type is an int8 enumeration with the names FALSE and TRUE, so that HDF5 can
        // convert the file's enumeration to it by member name.
        const hid_t type = H5Tenum_create(H5T_NATIVE_INT8);
        const std::int8_t no = 0, yes = 1;
        H5Tenum_insert(type, "FALSE", &no);
        H5Tenum_insert(type, "TRUE", &yes);
        const auto raw = Read<std::int8_t>(path, type);
        H5Tclose(type);
        return std::vector<bool>(raw.begin(), raw.end());
    }
    bool Has(const std::string& path) const {
        // Each part of the path in turn: H5Lexists wants the parents to exist.
        std::size_t at = 0;
        // Searching starts one past the leading slash. For "/intervals/trials/id" it checks
        // "/intervals", then "/intervals/trials", and the full path last.
        while ((at = path.find('/', at + 1)) != std::string::npos)
            if (H5Lexists(Id, path.substr(0, at).c_str(), H5P_DEFAULT) <= 0) return false;
        return H5Lexists(Id, path.c_str(), H5P_DEFAULT) > 0;
    }
    // The first dimension of a dataset.
    std::size_t Rows(const std::string& path) const {
        const hid_t set = H5Dopen2(Id, path.c_str(), H5P_DEFAULT);
        if (set < 0) return 0;
        const hid_t space = H5Dget_space(set);
        hsize_t dims[2] = {0, 0};
        const int rank = H5Sget_simple_extent_dims(space, dims, nullptr);
        H5Sclose(space);
        H5Dclose(set);
        // A scalar dataset (rank 0) counts as one row. A dataset that cannot be opened gives 0.
        return rank >= 1 ? static_cast<std::size_t>(dims[0]) : 1;
    }
    // A text attribute, or "" when there is none.
    std::string TextAttribute(const std::string& path, const char* name) const {
        // Checking first keeps H5Aopen_by_name from being called on an attribute that does not
        // exist.
        if (H5Aexists_by_name(Id, path.c_str(), name, H5P_DEFAULT) <= 0) return {};
        const hid_t attr = H5Aopen_by_name(Id, path.c_str(), name, H5P_DEFAULT, H5P_DEFAULT);
        const hid_t type = H5Tcopy(H5T_C_S1);
        H5Tset_size(type, H5T_VARIABLE);
        H5Tset_cset(type, H5T_CSET_UTF8);
        char* text = nullptr;
        std::string value;
        // The value stays empty when the read fails or yields a null pointer.
        if (H5Aread(attr, type, &text) >= 0 && text) value = text;
        H5free_memory(text);
        H5Tclose(type);
        H5Aclose(attr);
        return value;
    }
    // The path an object-reference attribute points to.
    std::string Target(const std::string& path, const char* name) const {
        // Reads an object reference of type H5T_STD_REF_OBJ, dereferences it and asks for the
        // object's path. The path goes into a 512-byte buffer, and H5Iget_name truncates longer
        // names. Nothing checks that the attribute exists.
        const hid_t attr = H5Aopen_by_name(Id, path.c_str(), name, H5P_DEFAULT, H5P_DEFAULT);
        hobj_ref_t ref{};
        H5Aread(attr, H5T_STD_REF_OBJ, &ref);
        H5Aclose(attr);
        const hid_t object = H5Rdereference2(Id, H5P_DEFAULT, H5R_OBJECT, &ref);
        char name_[512] = {};
        H5Iget_name(object, name_, sizeof name_);
        H5Oclose(object);
        return name_;
    }
    // Every object's path, and the paths of those that carry the attribute.
    std::vector<std::string> Objects() const {
        std::vector<std::string> paths;
        // H5Lvisit walks every link below the root recursively and passes names relative to the
        // root, hence the added "/". Returning 0 from the callback lets the walk go on.
        H5Lvisit(
            Id, H5_INDEX_NAME, H5_ITER_NATIVE,
            [](hid_t, const char* name, const H5L_info_t*, void* out) -> herr_t {
                static_cast<std::vector<std::string>*>(out)->push_back("/" + std::string(name));
                return 0;
            },
            &paths);
        return paths;
    }
    bool HasAttribute(const std::string& path, const char* name) const {
        return H5Aexists_by_name(Id, path.c_str(), name, H5P_DEFAULT) > 0;
    }

private:
    hid_t Id;
};

// One line of kmx export csv. Only Point is parsed; the other six fields stay text, so an empty
// Repetition or Time stays distinct from a zero.
struct CsvRow {
    std::size_t Point;
    std::string X, Y, Repetition, Time, Count, Status;
};

// Skips the header, strips a trailing CR from CRLF lines and splits on every comma, with no
// quoting. For example "3,2000,20,1,,," gives seven fields, the last three empty. A line with any
// other field count fails the expectation and is skipped.
std::vector<CsvRow> CsvRows(const std::string& text) {
    std::vector<CsvRow> rows;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> f;
        std::size_t at = 0;
        for (std::size_t comma; (comma = line.find(',', at)) != std::string::npos; at = comma + 1)
            f.push_back(line.substr(at, comma - at));
        f.push_back(line.substr(at));
        EXPECT_EQ(f.size(), 7u) << line;
        if (f.size() == 7) rows.push_back({std::stoul(f[0]), f[1], f[2], f[3], f[4], f[5], f[6]});
    }
    return rows;
}

// The trials column that holds what the sweep's axis row steps ("frequency of tone 2").
std::string ColumnOfAxis(const File& nwb, std::size_t row) {
    static const std::map<std::string, std::string> columns = {
        {"frequency", "frequency"}, {"level", "level"},          {"start delay", "delay"},
        {"rise time (T1)", "rise"}, {"plateau (T2)", "plateau"}, {"fall time (T3)", "fall"},
        {"pause (T4)", "pause"}};
    // The text holds the parameter and then the tone digit. "rise time (T1) of tone 1" gives the
    // name "rise time (T1)" and the tone "1", so the column is "/intervals/trials/tone1_rise".
    // columns.at throws for a name that is not in the map.
    const std::string parameter = nwb.Texts("/analysis/sweep/parameter")[row];
    const std::string name = parameter.substr(0, parameter.find(" of tone "));
    return "/intervals/trials/tone" + parameter.substr(parameter.size() - 1) + "_" +
           columns.at(name);
}

// From the NWB file's unit of an axis to the CSV export's: seconds to ms, else the same.
double ScaleOfAxis(const File& nwb, std::size_t row) {
    // Only the unit "s" is scaled: 0.005 s times 1000 compares with 5 in the CSV.
    return nwb.Texts("/analysis/sweep/unit")[row] == "s" ? 1000.0 : 1.0;
}

// Exports the same KMX file to NWB, with the extra options, and to CSV. It builds the expected
// spikes per (repetition, point) from the CSV, then walks the NWB trials in file order and
// compares the spikes and columns of each one.
void ExpectFaithful(const std::string& kmxFile, const std::vector<std::string>& extra) {
    SCOPED_TRACE(kmxFile);
    testing::TempDir dir;
    const std::string nwbPath = dir.Path("a.nwb");
    std::vector<std::string> args = {"export", "nwb", testing::DataPath(kmxFile), nwbPath};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_EQ(Kmx(args), 0);
    ASSERT_EQ(Kmx({"export", "csv", testing::DataPath(kmxFile), dir.Path("a.csv")}), 0);
    const auto csv = CsvRows(testing::ReadBytes(dir.Path("a.csv")));
    const File nwb(nwbPath);

    // From the CSV: per (repetition, point) the spikes per millisecond, failed or not, X and Y.
    struct Expected {
        // Spike counts keyed by whole milliseconds from the start of the presentation.
        std::map<long, long> SpikesAt;
        bool Failed = false;
        std::string X, Y;
    };
    std::map<std::pair<long, long>, Expected> expected;
    for (const auto& row : csv) {
        if (row.Repetition.empty()) continue;  // a point no repetition reached
        // A presentation can take several CSV rows, one per spike time; they all merge into one
        // entry keyed by (repetition, point).
        auto& e = expected[{std::stol(row.Repetition), static_cast<long>(row.Point)}];
        e.X = row.X;
        e.Y = row.Y;
        // One row with status X is enough to mark the presentation failed.
        if (row.Status == "X") e.Failed = true;
        // Times are rounded to the nearest millisecond and counts added up: rows at 6.6 ms and 7
        // ms with one spike each give two spikes at 7.
        if (!row.Time.empty()) e.SpikesAt[std::lround(std::stod(row.Time))] += std::stol(row.Count);
    }
    if (expected.empty()) {
        // A file with no presentation must have no /intervals group at all.
        EXPECT_FALSE(nwb.Has("/intervals")) << "nothing measured, no trials";
        return;
    }

    const auto reps = nwb.Ints("/intervals/trials/repetition");
    const auto points = nwb.Ints("/intervals/trials/point_index");
    const auto starts = nwb.Doubles("/intervals/trials/start_time");
    const auto stops = nwb.Doubles("/intervals/trials/stop_time");
    const auto failed = nwb.Bools("/intervals/trials/failed");
    const auto counts = nwb.Ints("/intervals/trials/spike_count");
    // The X and Y columns are the trial columns named by the sweep's axis rows 0 and 1.
    const auto xs = nwb.Doubles(ColumnOfAxis(nwb, 0));
    const auto ys = nwb.Doubles(ColumnOfAxis(nwb, 1));
    // Only the repetition column is checked for length; the loop below indexes every other column
    // with the same i.
    ASSERT_EQ(reps.size(), expected.size()) << "every presentation once";
    const auto spikes = nwb.Doubles("/units/spike_times");
    // One unit, so the index holds a single end, equal to the number of spike times.
    EXPECT_EQ(nwb.Indices("/units/spike_times_index"), std::vector<std::uint64_t>{spikes.size()});

    std::map<std::pair<long, long>, std::map<long, long>> found;
    // The spike cursor carries over from trial to trial. Spikes are consumed in order, so
    // spike_times must ascend and follow the trial order.
    std::size_t s = 0;
    for (std::size_t i = 0; i < reps.size(); ++i) {
        const std::pair<long, long> key{reps[i], points[i]};
        ASSERT_EQ(expected.count(key), 1u) << "presentation " << i;
        const Expected& e = expected.at(key);
        EXPECT_EQ(failed[i], e.Failed) << i;
        // The CSV gives times in ms, the NWB file in seconds.
        EXPECT_DOUBLE_EQ(xs[i] * ScaleOfAxis(nwb, 0), std::stod(e.X)) << i;
        EXPECT_DOUBLE_EQ(ys[i] * ScaleOfAxis(nwb, 1), std::stod(e.Y)) << i;
        if (i > 0) {
            // Trials abut: each one starts exactly where the one before it stopped. The double
            // comparison is exact.
            EXPECT_EQ(starts[i], stops[i - 1]) << "end to end";
        }
        long count = 0;
        auto& slots = found[key];
        // A spike belongs to trial i when it lies before that trial's stop; the next line then
        // requires it to lie at or after the start.
        for (; s < spikes.size() && spikes[s] < stops[i]; ++s) {
            EXPECT_GE(spikes[s], starts[i]);
            // Seconds after the trial start, turned into milliseconds and floored. The 1e-6 keeps
            // a product such as 11.9999999 from flooring to 11 instead of 12.
            ++slots[static_cast<long>(std::floor((spikes[s] - starts[i]) * 1000 + 1e-6))];
            ++count;
        }
        // spike_count must equal the spikes found inside the trial's span.
        EXPECT_EQ(counts[i], count) << i;
    }
    // No spike may lie after the last trial's stop.
    EXPECT_EQ(s, spikes.size()) << "every spike inside a presentation";
    for (const auto& [key, e] : expected)
        EXPECT_EQ(found[key], e.SpikesAt) << key.first << "/" << key.second;
}

// Five stored runs. The trailing comments list what each one exercises.
TEST(NwbExport, ReadBackAgreesWithTheCsvExport) {
    ExpectFaithful("full_state.KMX", {});  // a failed point, tone 2 off, UTF-8 in the comment
    ExpectFaithful("nwb_stopped_run.KMX",  // stopped in repetition 3, code page bytes, tone 2 on
                   {"--calibration", testing::DataPath("nwb_calibration.CAL")});
    ExpectFaithful("nwb_adaptive_run.KMX", {});
    ExpectFaithful("lists_1_to_3_only.KMX", {});
    ExpectFaithful("default_state.KMX", {});
}

// Passes every subject and session option, then reads the stored texts, the calibration and the
// tone-2 level back from the file.
TEST(NwbExport, TextsCalibrationAndOptionsReadBack) {
    testing::TempDir dir;
    const std::string out = dir.Path("s.nwb");
    ASSERT_EQ(Kmx({"export",
                   "nwb",
                   testing::DataPath("nwb_stopped_run.KMX"),
                   out,
                   "--calibration",
                   testing::DataPath("nwb_calibration.CAL"),
                   "--session-start",
                   "2024-03-01 09:30+01",
                   "--subject-id",
                   "M7",
                   "--species",
                   "Mus musculus",
                   "--sex",
                   "F",
                   "--age",
                   "P90D",
                   "--strain",
                   "C57BL/6J",
                   "--experimenter",
                   "A. Schmidt",
                   "--lab",
                   "Hörlabor",
                   "--institution",
                   "Uni",
                   "--dandi"}),
              0);
    const File nwb(out);
    // The stopped run's comment is stored as code-page bytes and must come back as this UTF-8
    // text.
    EXPECT_EQ(nwb.Texts("/session_description")[0], "Maus 7, Zelle \u00fc \u20ac \u00e4");
    // "2024-03-01 09:30+01" is written out in full, with seconds and "+01:00". The timestamps
    // reference time equals the session start.
    EXPECT_EQ(nwb.Texts("/session_start_time")[0], "2024-03-01T09:30:00+01:00");
    EXPECT_EQ(nwb.Texts("/timestamps_reference_time")[0], "2024-03-01T09:30:00+01:00");
    EXPECT_EQ(nwb.Texts("/general/subject/subject_id")[0], "M7");
    EXPECT_EQ(nwb.Texts("/general/subject/species")[0], "Mus musculus");
    EXPECT_EQ(nwb.Texts("/general/subject/sex")[0], "F");
    EXPECT_EQ(nwb.Texts("/general/subject/age")[0], "P90D");
    // The age carries the attribute reference="birth".
    EXPECT_EQ(nwb.TextAttribute("/general/subject/age", "reference"), "birth");
    EXPECT_EQ(nwb.Texts("/general/subject/strain")[0], "C57BL/6J");
    // The session id is the input file's name without ".KMX".
    EXPECT_EQ(nwb.Texts("/general/session_id")[0], "nwb_stopped_run");
    EXPECT_EQ(nwb.Texts("/general/experimenter"), std::vector<std::string>{"A. Schmidt"});
    EXPECT_EQ(nwb.Texts("/general/lab")[0], "Hörlabor");
    // The frequency and correction columns come from the .CAL file given with --calibration.
    EXPECT_EQ(nwb.Doubles("/analysis/calibration/frequency"),
              (std::vector<double>{500, 2000, 8000}));
    EXPECT_EQ(nwb.Doubles("/analysis/calibration/level_correction"),
              (std::vector<double>{2, 5, -1.5}));
    EXPECT_EQ(nwb.Doubles("/intervals/trials/tone2_level")[0], 60);
    // The file embeds the core schema under the 2.7.0 namespace.
    EXPECT_TRUE(nwb.Has("/specifications/core/2.7.0/nwb.file"));

    // Damaged, empty or missing input: the other exports' messages, no file.
    testing::WriteBytes(dir.Path("leer.KMX"), "");
    // An empty or missing input exits with 1. A session start without a UTC offset and an unknown
    // option such as --sum are rejected command lines and exit with 2.
    EXPECT_EQ(Kmx({"export", "nwb", dir.Path("leer.KMX"), dir.Path("b.nwb")}), 1);
    EXPECT_EQ(Kmx({"export", "nwb", dir.Path("fehlt.KMX"), dir.Path("b.nwb")}), 1);
    EXPECT_EQ(Kmx({"export", "nwb", testing::DataPath("full_state.KMX"), dir.Path("b.nwb"),
                   "--session-start", "2024-03-01T09:30"}),
              2);
    EXPECT_EQ(
        Kmx({"export", "nwb", testing::DataPath("full_state.KMX"), dir.Path("b.nwb"), "--sum"}), 2);
    // A species or age in another form is a wrong command line; --dandi without the subject's
    // required fields refuses.
    EXPECT_EQ(Kmx({"export", "nwb", testing::DataPath("full_state.KMX"), dir.Path("b.nwb"),
                   "--species", "Maus"}),
              2);
    EXPECT_EQ(Kmx({"export", "nwb", testing::DataPath("full_state.KMX"), dir.Path("b.nwb"), "--age",
                   "90 Tage"}),
              2);
    // --dandi with only the subject id given exits with 1, not 2.
    EXPECT_EQ(Kmx({"export", "nwb", testing::DataPath("full_state.KMX"), dir.Path("b.nwb"),
                   "--dandi", "--subject-id", "M7"}),
              1);
    // After every failed run only the empty input and the first export are left; none of the
    // failing calls leaves b.nwb behind.
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"leer.KMX", "s.nwb"}));
}

// --- edge workspaces -----------------------------------------------------------------------------

// Frequency against level of tone 1, three points, two repetitions, tone 2 off, a cycle of
// 5 + 5 + 50 + 5 + 300 = 365 ms.
engine::Workspace Edge(std::vector<std::string> rep1, std::vector<std::string> rep2) {
    // Builds a workspace in memory, without a parameter file.
    engine::Workspace ws;
    // Fourteen parameter values; the comment above the function gives what they set up.
    ws.MParams.Value = {1000000, 8000000, 20000, engine::SineOffAmplitude, 5, 10, 5, 2, 50, 20, 5,
                        2,       300,     100};
    ws.MParams.MessWin1 = 7;
    ws.MessList = {"1000000;20000", "1000000;40000", "2000000;20000"};
    // ErgList is indexed by repetition from 1. Each entry holds the result of one point:
    // "time,count;" pairs, "" for no spikes, or "X" for a failed point.
    ws.ErgList[1] = std::move(rep1);
    ws.ErgList[2] = std::move(rep2);
    // One repetition when the second is empty, otherwise two.
    ws.MAnzWieder = ws.ErgList[2].empty() ? 1 : 2;
    return ws;
}

struct EdgeCase {
    const char* Name;
    engine::Workspace Ws;
    // Tells the export whether the calibration table is at hand. The test expects
    // /analysis/calibration only when it is and the workspace uses calibration.
    bool CalibrationKnown = false;
};

std::vector<EdgeCase> EdgeCases() {
    std::vector<EdgeCase> cases;
    cases.push_back({"nothing measured", engine::Workspace{}});
    cases.push_back({"no spikes", Edge({"", "", ""}, {"", "", ""})});
    // The second repetition holds only two of the three points: the run stopped partway through
    // it.
    cases.push_back({"all failed", Edge({"X", "X", "X"}, {"X", "X"})});
    engine::Workspace two = Edge({"12,1;", "X", "400,3;"}, {"7,2;"});
    // Replaces SineOffAmplitude in the fourth value; the string below names the result "sine 2
    // on".
    two.MParams.Value[3] = 60000;  // sine 2 on at 60 dB
    cases.push_back({"sine 2 on, stopped in repetition 2", two});
    cases.push_back({"negative and unsorted pairs",
                     Edge({"30,1;-5,2;10,2;", "7,2;7,1;6.5,1;", "-1,1;"}, {"999999,1;2,1;", ""})});
    engine::Workspace calibrated = Edge({"12,1;", "20,2;", ""}, {"3,1;", "", "X"});
    calibrated.CalibUse = true;
    calibrated.Calibration.CalibCount = 2;
    calibrated.Calibration.CalibFreq[1] = 8000;
    calibrated.Calibration.CalibDelta[1] = 4;
    cases.push_back({"with calibration", calibrated, true});
    // The same workspace again, now without the table, so no calibration group may be written.
    cases.push_back({"calibration used, not at hand", calibrated, false});
    engine::Workspace adaptive;
    testing::ScriptedPrompts quiet;
    // EXPECT rather than ASSERT, because this function returns a vector.
    EXPECT_EQ(files::LoadParameterFile(adaptive, testing::DataPath("nwb_adaptive_run.KMX"), quiet),
              files::LoadOutcome::Loaded);
    cases.push_back({"adaptive", adaptive});
    return cases;
}

// Adds up, for each stored repetition, the smaller of its result count and the number of points.
// For "all failed", with both repetitions stored, that is 3 + 2 = 5.
std::size_t Presentations(const engine::Workspace& ws) {
    std::size_t n = 0;
    for (int r = 1; r <= engine::RepetitionsStored(ws); ++r)
        n += std::min(ws.ErgList[static_cast<std::size_t>(r)].size(), ws.MessList.size());
    return n;
}

// What every NWB reader relies on, in any file the export writes.
void ExpectSound(const File& nwb, std::size_t presentations) {
    // No object may carry a "data_type" attribute. The ends in every VectorIndex must ascend and
    // not be empty, and the last end must equal the row count of the dataset its "target"
    // reference points to.
    for (const std::string& path : nwb.Objects()) {
        EXPECT_FALSE(nwb.HasAttribute(path, "data_type")) << path << ": not an NWB attribute";
        if (nwb.TextAttribute(path, "neurodata_type") == "VectorIndex") {
            const auto ends = nwb.Indices(path);
            const std::string target = nwb.Target(path, "target");
            EXPECT_TRUE(std::is_sorted(ends.begin(), ends.end())) << path;
            ASSERT_FALSE(ends.empty()) << path;
            EXPECT_EQ(ends.back(), nwb.Rows(target)) << path << " ends at the length of " << target;
        }
    }
    if (presentations == 0) {
        // With nothing presented neither trials nor units may exist, since empty tables would
        // still need rows and indices.
        EXPECT_FALSE(nwb.Has("/intervals/trials"));
        EXPECT_FALSE(nwb.Has("/units"));
        return;
    }
    EXPECT_EQ(nwb.Rows("/intervals/trials/id"), presentations) << "one row per presentation";
    // Every listed column needs exactly one row per presentation.
    for (const char* column : {"start_time", "stop_time", "repetition", "point_index", "point_text",
                               "tone1_level", "tone2_level", "failed"})
        EXPECT_EQ(nwb.Rows(std::string("/intervals/trials/") + column), presentations) << column;

    const auto starts = nwb.Doubles("/intervals/trials/start_time");
    const auto stops = nwb.Doubles("/intervals/trials/stop_time");
    const auto failed = nwb.Bools("/intervals/trials/failed");
    const auto counts = nwb.Ints("/intervals/trials/spike_count");
    const auto spikes = nwb.Doubles("/units/spike_times");
    const auto observed = nwb.Doubles("/units/obs_intervals");
    // spike_times must ascend over the whole file, even when the workspace's pairs were negative
    // or unsorted.
    EXPECT_TRUE(std::is_sorted(spikes.begin(), spikes.end())) << "spike_times ascending";
    std::size_t s = 0;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        EXPECT_LE(starts[i], stops[i]) << i;
        std::int64_t inside = 0;
        // The same sequential assignment as in ExpectFaithful, and a failed trial must hold no
        // spike.
        for (; s < spikes.size() && spikes[s] < stops[i]; ++s, ++inside) {
            EXPECT_GE(spikes[s], starts[i]) << "spike " << s << " before trial " << i;
            EXPECT_FALSE(failed[i]) << "a spike in failed trial " << i;
        }
        EXPECT_EQ(inside, counts[i]) << "trial " << i;
    }
    EXPECT_EQ(s, spikes.size()) << "every spike inside a trial";
    // obs_intervals is read flat as start/stop pairs. Each spike must fall inside at least one
    // pair, ends included.
    ASSERT_EQ(observed.size() % 2, 0u);
    for (const double t : spikes) {
        bool in = false;
        for (std::size_t k = 0; k < observed.size(); k += 2)
            in = in || (t >= observed[k] && t <= observed[k + 1]);
        EXPECT_TRUE(in) << t << " outside obs_intervals";
    }
}

// Calls ExportNwb directly with an empty second argument, POSIX file operations, the HDF5 writer
// and Overwrite::Always, then checks the file it wrote.
TEST(NwbExport, EdgeWorkspacesGiveSoundFiles) {
    for (EdgeCase& c : EdgeCases()) {
        SCOPED_TRACE(c.Name);
        testing::TempDir dir;
        const std::string path = dir.Path("edge.nwb");
        files::NwbOptions options;
        options.CalibrationKnown = c.CalibrationKnown;
        testing::ScriptedPrompts prompts;
        platform::PosixFileOps ops;
        platform::Hdf5Writer writer;
        ASSERT_TRUE(files::ExportNwb(c.Ws, "", path, options, prompts, ops, writer,
                                     files::Overwrite::Always));
        const File nwb(path);
        ExpectSound(nwb, Presentations(c.Ws));
        // The calibration group appears only when the workspace uses calibration and the table is
        // known.
        EXPECT_EQ(nwb.Has("/analysis/calibration"), c.Ws.CalibUse && c.CalibrationKnown);
    }
}

}  // namespace
}  // namespace kmx
