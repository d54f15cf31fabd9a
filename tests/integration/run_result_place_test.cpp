// kmx run --out against kmx-devsim: a place that cannot take the result is refused before a byte
// goes to the device, and a save that fails at the end leaves the result in a dated file.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/child_process.h"
#include "support/file_fixtures.h"

namespace kmx {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Folder {
    Folder() {
        dir = fs::path(::testing::TempDir()) / ("kmx-place-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        settings = (dir / "settings.KMX").string();
        log = (dir / "frames.log").string();
        std::ofstream(settings, std::ios::binary) << "Kalomedrix Parameterfile v1.0\r\n";
    }
    ~Folder() { fs::remove_all(dir); }
    fs::path dir;
    std::string settings, log;
};

TEST(KmxRunResultPlace, AFolderThatDoesNotExistIsRefusedBeforeAnythingIsSent) {
    Folder f;
    testing::ChildProcess devsim(KMX_DEVSIM_EXE, {"--log", f.log});
    const std::string path = devsim.NextLine();
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    const std::string out = (f.dir / "missing" / "result.KMX").string();
    testing::ChildProcess kmx(KMX_CLI, {"run", f.settings, "--out", out, "--port", path}, true);
    const std::string output = kmx.AllOutput(20000);
    EXPECT_EQ(kmx.Wait(), 1) << output;
    EXPECT_EQ(output, "Achtung: Kann " + out +
                          " nicht anlegen (No such file or directory)! Die Messung wurde nicht "
                          "gestartet.\n");
    EXPECT_EQ(devsim.End(SIGTERM), 0);
    EXPECT_EQ(Slurp(f.log), "");  // not even the identify request
    EXPECT_FALSE(fs::exists(f.dir / "missing"));
}

TEST(KmxRunResultPlace, ASaveThatFailsAtTheEndLeavesTheResultInADatedFile) {
    Folder f;
    testing::ChildProcess devsim(KMX_DEVSIM_EXE, {"--play-ms", "100", "--log", f.log});
    const std::string path = devsim.NextLine();
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    fs::create_directory(f.dir / "results");
    const std::string out = (f.dir / "results" / "result.KMX").string();
    testing::ChildProcess kmx(KMX_CLI, {"run", f.settings, "--out", out, "--port", path}, true);
    ASSERT_TRUE(kmx.WaitForLine("Messung: 4/40", 20000)) << kmx.Seen;
    fs::remove_all(f.dir / "results");  // the folder goes away during the run
    const std::string rest = kmx.AllOutput(30000);
    EXPECT_EQ(kmx.Wait(), 3) << kmx.Seen << rest;
    EXPECT_NE(rest.find("Messung: 40/40"), std::string::npos) << rest;
    EXPECT_NE(Slurp(f.log), "");  // the run did reach the device

    std::vector<fs::path> fallback;
    for (const auto& e : fs::directory_iterator(f.dir))
        if (e.path().filename().string().rfind("result-", 0) == 0) fallback.push_back(e.path());
    ASSERT_EQ(fallback.size(), 1u);
    EXPECT_NE(rest.find("Achtung: Das Ergebnis wurde stattdessen als " + fallback[0].string() +
                        " gespeichert!"),
              std::string::npos)
        << rest;
    const std::string saved = Slurp(fallback[0]);
    EXPECT_EQ(testing::CountListEntries(saved, "MessList"), 40);
    EXPECT_EQ(testing::CountListEntries(saved, "ErgList 1"), 40);
    // Exactly what a save of that state writes: read and written again, byte for byte the same.
    const std::string again = (f.dir / "again.KMX").string();
    testing::ChildProcess resave(KMX_CLI, {"resave", fallback[0].string(), again}, true);
    EXPECT_EQ(resave.AllOutput(10000), "");
    EXPECT_EQ(resave.Wait(), 0);
    EXPECT_EQ(Slurp(again), saved);
}

}  // namespace
}  // namespace kmx
