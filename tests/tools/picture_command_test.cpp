// kmx render and kmx raster, run as a script would: the pictures they write, their messages and
// exit status. Where bars and cells land pixel by pixel is held by the Qt tests of the pictures.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "support/file_fixtures.h"

namespace kmx {
namespace {

// Exit status, or -1 when kmx did not exit normally, and the whole stderr text.
struct Outcome {
    int Status = -1;
    std::string Err;
};

// POSIX shell single quoting: every embedded quote becomes '\'' (close, escaped quote, reopen), so
// "it's" becomes 'it'\''s'.
std::string Quoted(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs kmx in `dir` without a display.
Outcome Kmx(const testing::TempDir& dir, const std::vector<std::string>& args) {
    // cd makes relative output names land in the temporary folder. env -u unsets both display
    // variables.
    std::string command =
        "cd " + Quoted(dir.Path("")) + " && env -u DISPLAY -u WAYLAND_DISPLAY " + Quoted(KMX_CLI);
    for (const auto& a : args) command += " " + Quoted(a);
    // stdout is discarded and stderr goes to a file in the folder. The file is removed after
    // reading, so later checks of the folder's contents do not see it.
    command += " >/dev/null 2>" + Quoted(dir.Path(".err"));
    // The whole command line is quoted once more and handed to sh -c as one argument.
    const int raw = std::system(("sh -c " + Quoted(command)).c_str());
    Outcome run;
    run.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.Err = testing::ReadBytes(dir.Path(".err"));
    std::filesystem::remove(dir.Path(".err"));
    return run;
}

// Little-endian: the loop starts at the highest byte, so bytes BC 02 00 00 give 0x2BC = 700.
// bytes.at throws past the end.
std::uint32_t Little32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(bytes.at(at + k));
    return v;
}

// Big-endian, the order used by the PNG IHDR fields.
std::uint32_t Big32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(bytes.at(at + k));
    return v;
}

struct Bmp {
    std::uint32_t Width = 0, Height = 0, Bits = 0;
};

Bmp ReadBmpHeader(const std::string& bytes) {
    EXPECT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // BMP header fields: width at offset 18, height at 22, and only the low byte of the bits per
    // pixel at 28.
    return {Little32(bytes, 18), Little32(bytes, 22), static_cast<std::uint32_t>(bytes.at(28))};
}

TEST(PictureCommands, HelpListsBoth) {
    testing::TempDir dir;
    // --help runs through sh with stdout redirected to a file, then the file is read.
    const std::string help = [&] {
        const std::string command = Quoted(KMX_CLI) + " --help >" + Quoted(dir.Path("help"));
        EXPECT_EQ(std::system(("sh -c " + Quoted(command)).c_str()), 0);
        return testing::ReadBytes(dir.Path("help"));
    }();
    for (const char* usage :
         {"kmx render FILE.KMX OUT.bmp|OUT.png [--size WxH] [--mode bars|colours|table]",
          "kmx raster FILE.KMX INDEX OUT.bmp|OUT.png [--size WxH]"})
        EXPECT_NE(help.find(usage), std::string::npos) << usage;
}

TEST(PictureCommands, RenderWritesABitmapOfTheWindowsSizeByDefault) {
    testing::TempDir dir;
    const Outcome run = Kmx(dir, {"render", testing::DataPath("full_state.KMX"), "plot.bmp"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, "");
    const Bmp bmp = ReadBmpHeader(testing::ReadBytes(dir.Path("plot.bmp")));
    EXPECT_EQ(bmp.Width, 700u);
    EXPECT_EQ(bmp.Height, 542u);
    EXPECT_EQ(bmp.Bits, 24u);
}

TEST(PictureCommands, RenderWritesPngWhenTheNameSaysSo) {
    testing::TempDir dir;
    const Outcome run = Kmx(dir, {"render", testing::DataPath("full_state.KMX"), "plot.PNG",
                                  "--size", "1000x800", "--mode=colours"});
    EXPECT_EQ(run.Status, 0);
    const std::string png = testing::ReadBytes(dir.Path("plot.PNG"));
    ASSERT_GE(png.size(), 24u);
    // The PNG signature carries "PNG" in bytes 1 to 3.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(Big32(png, 16), 1000u);  // IHDR width and height
    EXPECT_EQ(Big32(png, 20), 800u);
}

TEST(PictureCommands, AnEmptyMapIsAWhitePicture) {
    testing::TempDir dir;
    ASSERT_EQ(
        Kmx(dir, {"render", testing::DataPath("default_state.KMX"), "blank.bmp", "--size", "64x48"})
            .Status,
        0);
    const std::string bytes = testing::ReadBytes(dir.Path("blank.bmp"));
    const Bmp bmp = ReadBmpHeader(bytes);
    ASSERT_EQ(bmp.Width, 64u);
    // The pixel data starts at the offset held in bytes 10 to 13 of the header.
    const std::uint32_t offset = Little32(bytes, 10);
    ASSERT_EQ(bytes.size(), offset + 64u * 48u * 3u);  // rows of 192 bytes need no padding
    // 0xFF in every byte after the offset means every pixel is white.
    EXPECT_EQ(bytes.find_first_not_of('\xff', offset), std::string::npos);
}

TEST(PictureCommands, AFileWithoutADisplayModeSaysWhyThePictureIsBlank) {
    testing::TempDir dir;
    // A minimal parameter file with one point and one result, whose DispMode line is not one that
    // render takes.
    testing::WriteBytes(dir.Path("none.KMX"),
                        "Kalomedrix Parameterfile v1.0\r\nDispMode Kreise\r\nMAnzWieder 1\r\n"
                        "MessList\r\n5000000;5000\r\nEndList\r\nErgList 1\r\n1,1;\r\nEndList\r\n");
    Outcome run = Kmx(dir, {"render", "none.KMX", "p.bmp", "--size", "64x48"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_NE(run.Err.find("names no display mode"), std::string::npos) << run.Err;
    const std::string bytes = testing::ReadBytes(dir.Path("p.bmp"));
    // Without --mode the picture stays white. With --mode bars stderr is empty and some byte past
    // the 54-byte header is not white.
    EXPECT_EQ(bytes.find_first_not_of('\xff', Little32(bytes, 10)), std::string::npos);
    run = Kmx(dir, {"render", "none.KMX", "p.bmp", "--mode", "bars", "--size", "64x48"});
    EXPECT_EQ(run.Err, "");
    EXPECT_NE(testing::ReadBytes(dir.Path("p.bmp")).find_first_not_of('\xff', 54),
              std::string::npos);
}

TEST(PictureCommands, RasterOfAPointOneRowPerRepetition) {
    testing::TempDir dir;
    // Point 1 was measured in repetitions 1 to 3: the window's raster is 793 x 533 for three rows.
    Outcome run = Kmx(dir, {"raster", testing::DataPath("full_state.KMX"), "1", "r.bmp"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, "");
    Bmp bmp = ReadBmpHeader(testing::ReadBytes(dir.Path("r.bmp")));
    EXPECT_EQ(bmp.Width, 793u);
    EXPECT_EQ(bmp.Height, 533u);

    // Point 2 has no spikes (a failed point and an empty response): the window's warning, and
    // the raster all the same, two rows high.
    run = Kmx(dir, {"raster", testing::DataPath("full_state.KMX"), "2", "r2.bmp"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, "Achtung: Bitte X-Maximum überprüfen!\n");
    bmp = ReadBmpHeader(testing::ReadBytes(dir.Path("r2.bmp")));
    EXPECT_EQ(bmp.Height, 382u);

    run = Kmx(dir,
              {"raster", testing::DataPath("full_state.KMX"), "3", "r3.png", "--size", "300x200"});
    EXPECT_EQ(run.Status, 0);
    // The width of a PNG is the first IHDR field, at byte 16.
    EXPECT_EQ(Big32(testing::ReadBytes(dir.Path("r3.png")), 16), 300u);
}

TEST(PictureCommands, FailuresAndWrongCommandLines) {
    testing::TempDir dir;
    const std::string file = testing::DataPath("full_state.KMX");
    // Point 4 does not exist, since four points were measured: exit 1 with a message.
    Outcome run = Kmx(dir, {"raster", file, "4", "r.bmp"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "Achtung: Punkt 4 gibt es nicht (4 Punkte gemessen).\n");
    run = Kmx(dir, {"render", "fehlt.KMX", "p.bmp"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "Achtung: Konnte Datei fehlt.KMX nicht finden!\n");
    // A size of 40000 x 10 is rejected with exit 1 rather than as a wrong command line.
    run = Kmx(dir, {"render", file, "p.bmp", "--size", "40000x10"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "Achtung: Ein Bild von 40000 x 10 Pixeln ist nicht möglich.\n");

    // A picture that cannot be written: the reason, and no file.
    run = Kmx(dir, {"render", file, "no/such/folder/p.bmp"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err.rfind("Achtung: ", 0), 0u) << run.Err;
    EXPECT_NE(run.Err.find("no/such/folder/p.bmp"), std::string::npos) << run.Err;

    // Missing arguments, malformed or zero sizes, an unknown mode or option, a bad point index,
    // and --mode given to raster.
    const std::vector<std::vector<std::string>> wrong = {
        {"render", file},
        {"render", file, "p.bmp", "--size", "10"},
        {"render", file, "p.bmp", "--size", "0x10"},
        {"render", file, "p.bmp", "--size"},
        {"render", file, "p.bmp", "--mode", "pie"},
        {"render", file, "p.bmp", "--fast"},
        {"raster", file, "p.bmp"},
        {"raster", file, "-1", "p.bmp"},
        {"raster", file, "zwei", "p.bmp"},
        {"raster", file, "1", "p.bmp", "--mode", "bars"},
    };
    for (const auto& args : wrong) {
        run = Kmx(dir, args);
        // Each case exits with 2, and stderr holds the usage line of the command named first.
        EXPECT_EQ(run.Status, 2) << args.back();
        EXPECT_NE(run.Err.find("Usage: kmx " + args[0]), std::string::npos) << run.Err;
    }
}

// kmx draws through kmx-picture beside it, in kmx's language; without it, kmx says what is missing.
TEST(PictureCommands, DrawnByThePictureToolBesideKmx) {
    testing::TempDir dir;
    // --lang en switches the messages to English.
    Outcome run = Kmx(dir, {"--lang", "en", "render", "missing.KMX", "p.bmp"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "Attention: Could not find the file missing.KMX!\n");

    const std::string alone = dir.Path("kmx");
    // A copy of kmx alone in the temporary folder has no kmx-picture beside it.
    std::filesystem::copy_file(KMX_CLI, alone);
    const std::string command = Quoted(alone) + " render " +
                                Quoted(testing::DataPath("full_state.KMX")) + " " +
                                Quoted(dir.Path("p.bmp")) + " 2>" + Quoted(dir.Path("err"));
    const int raw = std::system(("sh -c " + Quoted(command)).c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
    EXPECT_EQ(testing::ReadBytes(dir.Path("err")),
              "kmx: kmx-picture, which draws the pictures, is not installed beside kmx\n");
    // The run fails with exit 1 and the message, and writes no picture.
    EXPECT_FALSE(std::filesystem::exists(dir.Path("p.bmp")));
}

}  // namespace
}  // namespace kmx
