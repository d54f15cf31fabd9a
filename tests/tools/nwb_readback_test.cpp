// kmx export nwb read back with the HDF5 library and compared with kmx export csv of the same file:
// every presentation once, every spike once in its presentation, the swept parameters per trial.
#include <gtest/gtest.h>
#include <hdf5.h>
#include <sys/wait.h>

#include <cmath>
#include <map>
#include <sstream>

#include "support/file_fixtures.h"

namespace kmx {
namespace {

int Kmx(const std::vector<std::string>& args) {
    std::string command = KMX_CLI;
    for (const auto& a : args) command += " '" + a + "'";
    const int raw = std::system((command + " 2>/dev/null").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

class File {
public:
    explicit File(const std::string& path)
        : Id(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT)) {}
    ~File() {
        if (Id >= 0) H5Fclose(Id);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    template <typename T>
    std::vector<T> Read(const std::string& path, hid_t memType) const {
        const hid_t set = H5Dopen2(Id, path.c_str(), H5P_DEFAULT);
        EXPECT_GE(set, 0) << path;
        if (set < 0) return {};
        const hid_t space = H5Dget_space(set);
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
    bool Has(const std::string& path) const { return H5Lexists(Id, path.c_str(), H5P_DEFAULT) > 0; }

private:
    hid_t Id;
};

struct CsvRow {
    std::size_t Point;
    std::string X, Y, Repetition, Time, Count, Status;
};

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
    const std::string parameter = nwb.Texts("/processing/stimulus/sweep/parameter")[row];
    const std::string name = parameter.substr(0, parameter.find(" of tone "));
    return "/intervals/trials/tone" + parameter.substr(parameter.size() - 1) + "_" +
           columns.at(name);
}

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
        std::map<long, long> SpikesAt;
        bool Failed = false;
        std::string X, Y;
    };
    std::map<std::pair<long, long>, Expected> expected;
    for (const auto& row : csv) {
        if (row.Repetition.empty()) continue;  // a point no repetition reached
        auto& e = expected[{std::stol(row.Repetition), static_cast<long>(row.Point)}];
        e.X = row.X;
        e.Y = row.Y;
        if (row.Status == "X") e.Failed = true;
        if (!row.Time.empty()) e.SpikesAt[std::lround(std::stod(row.Time))] += std::stol(row.Count);
    }
    if (expected.empty()) {
        EXPECT_FALSE(nwb.Has("/intervals")) << "nothing measured, no trials";
        return;
    }

    const auto reps = nwb.Ints("/intervals/trials/repetition");
    const auto points = nwb.Ints("/intervals/trials/point_index");
    const auto starts = nwb.Doubles("/intervals/trials/start_time");
    const auto stops = nwb.Doubles("/intervals/trials/stop_time");
    const auto failed = nwb.Ints("/intervals/trials/failed");
    const auto counts = nwb.Ints("/intervals/trials/spike_count");
    const auto xs = nwb.Doubles(ColumnOfAxis(nwb, 0));
    const auto ys = nwb.Doubles(ColumnOfAxis(nwb, 1));
    ASSERT_EQ(reps.size(), expected.size()) << "every presentation once";
    const auto spikes = nwb.Doubles("/units/spike_times");
    EXPECT_EQ(nwb.Indices("/units/spike_times_index"), std::vector<std::uint64_t>{spikes.size()});

    std::map<std::pair<long, long>, std::map<long, long>> found;
    std::size_t s = 0;
    for (std::size_t i = 0; i < reps.size(); ++i) {
        const std::pair<long, long> key{reps[i], points[i]};
        ASSERT_EQ(expected.count(key), 1u) << "presentation " << i;
        const Expected& e = expected.at(key);
        EXPECT_EQ(failed[i] == 1, e.Failed) << i;
        EXPECT_DOUBLE_EQ(xs[i], std::stod(e.X)) << i;
        EXPECT_DOUBLE_EQ(ys[i], std::stod(e.Y)) << i;
        if (i > 0) {
            EXPECT_EQ(starts[i], stops[i - 1]) << "end to end";
        }
        long count = 0;
        auto& slots = found[key];
        for (; s < spikes.size() && spikes[s] < stops[i]; ++s) {
            EXPECT_GE(spikes[s], starts[i]);
            ++slots[static_cast<long>(std::floor((spikes[s] - starts[i]) * 1000 + 1e-6))];
            ++count;
        }
        EXPECT_EQ(counts[i], count) << i;
    }
    EXPECT_EQ(s, spikes.size()) << "every spike inside a presentation";
    for (const auto& [key, e] : expected)
        EXPECT_EQ(found[key], e.SpikesAt) << key.first << "/" << key.second;
}

TEST(NwbExport, ReadBackAgreesWithTheCsvExport) {
    ExpectFaithful("full_state.KMX", {});  // a failed point, tone 2 off, UTF-8 in the comment
    ExpectFaithful("nwb_stopped_run.KMX",  // stopped in repetition 3, code page bytes, tone 2 on
                   {"--calibration", testing::DataPath("nwb_calibration.CAL")});
    ExpectFaithful("nwb_adaptive_run.KMX", {});
    ExpectFaithful("lists_1_to_3_only.KMX", {});
    ExpectFaithful("default_state.KMX", {});
}

TEST(NwbExport, TextsCalibrationAndOptionsReadBack) {
    testing::TempDir dir;
    const std::string out = dir.Path("s.nwb");
    ASSERT_EQ(Kmx({"export", "nwb", testing::DataPath("nwb_stopped_run.KMX"), out, "--calibration",
                   testing::DataPath("nwb_calibration.CAL"), "--session-start",
                   "2024-03-01 09:30+01", "--subject-id", "M7", "--species", "Mus musculus",
                   "--experimenter", "A. Schmidt", "--lab", "Hörlabor", "--institution", "Uni"}),
              0);
    const File nwb(out);
    EXPECT_EQ(nwb.Texts("/session_description")[0], "Maus 7, Zelle \u00fc \u20ac \u00e4");
    EXPECT_EQ(nwb.Texts("/session_start_time")[0], "2024-03-01T09:30:00+01:00");
    EXPECT_EQ(nwb.Texts("/timestamps_reference_time")[0], "2024-03-01T09:30:00+01:00");
    EXPECT_EQ(nwb.Texts("/general/subject/subject_id")[0], "M7");
    EXPECT_EQ(nwb.Texts("/general/subject/species")[0], "Mus musculus");
    EXPECT_EQ(nwb.Texts("/general/experimenter"), std::vector<std::string>{"A. Schmidt"});
    EXPECT_EQ(nwb.Texts("/general/lab")[0], "Hörlabor");
    EXPECT_EQ(nwb.Doubles("/processing/stimulus/calibration/frequency"),
              (std::vector<double>{500, 2000, 8000}));
    EXPECT_EQ(nwb.Doubles("/processing/stimulus/calibration/level_correction"),
              (std::vector<double>{2, 5, -1.5}));
    EXPECT_EQ(nwb.Doubles("/intervals/trials/tone2_level")[0], 60);
    EXPECT_TRUE(nwb.Has("/specifications/core/2.7.0/nwb.file"));

    // Damaged, empty or missing input: the other exports' messages, no file.
    testing::WriteBytes(dir.Path("leer.KMX"), "");
    EXPECT_EQ(Kmx({"export", "nwb", dir.Path("leer.KMX"), dir.Path("b.nwb")}), 1);
    EXPECT_EQ(Kmx({"export", "nwb", dir.Path("fehlt.KMX"), dir.Path("b.nwb")}), 1);
    EXPECT_EQ(Kmx({"export", "nwb", testing::DataPath("full_state.KMX"), dir.Path("b.nwb"),
                   "--session-start", "2024-03-01T09:30"}),
              2);
    EXPECT_EQ(
        Kmx({"export", "nwb", testing::DataPath("full_state.KMX"), dir.Path("b.nwb"), "--sum"}), 2);
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"leer.KMX", "s.nwb"}));
}

}  // namespace
}  // namespace kmx
