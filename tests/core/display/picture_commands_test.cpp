/*
 * Tests the commands that copy or save a picture. ScriptedPrompts and ScriptedDesktop are given,
 * in order, the boxes and dialogs they expect and the answers to give, and RecordingOutput records
 * what would be copied or written. The plot window's save command opens the dialog, asks whether
 * an existing file may be overwritten, and then asks width and height in the "Bild" box. The
 * timing window's command skips the overwrite question.
 */
#include "display/picture_commands.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/scripted_desktop.h"
#include "support/scripted_prompts.h"

namespace kmx::display {
namespace {

using kmx::testing::ScriptedDesktop;
using kmx::testing::ScriptedPrompts;

struct RecordingOutput final : PictureOutput {
    // The 561 x 470 here is the default the width and height boxes must offer in the copy test.
    PictureSize ScreenSize() const override { return {561, 470}; }
    void ToClipboard(PictureSize size) override { Copied.push_back(size); }
    // Always reports success, so a missing file means the command chose not to write.
    bool ToFile(const std::string& fileName, PictureSize size) override {
        Files.push_back(fileName);
        Sizes.push_back(size);
        return true;
    }
    std::vector<PictureSize> Copied;
    std::vector<std::string> Files;
    std::vector<PictureSize> Sizes;
};

TEST(PictureCommands, CopyAsksTheSizeWithTheScreenAsDefault) {
    ScriptedPrompts prompts;
    // "12a" is refused and the width is asked again with the same default. The answer 1000 for
    // both width and height then gives the copied size 1000 x 1000.
    prompts.ExpectInput("Bild", "Bitte X-Auflösung eingeben: ", "12a", "561")
        .ExpectInput("Bild", "Bitte X-Auflösung eingeben: ", "1000", "561")
        .ExpectInput("Bild", "Bitte Y-Auflösung eingeben: ", "1000", "470");
    RecordingOutput output;
    CopyPicture(prompts, output);
    EXPECT_EQ(output.Copied, (std::vector<PictureSize>{{1000, 1000}}));
}

TEST(PictureCommands, OverwriteQuestionComesBeforeTheSizeAndNoEndsTheCommand) {
    ScriptedPrompts prompts;
    // Answering No ends the command before any size box; no "Bild" input is expected.
    prompts.ExpectYesNo("Achtung", "Datei existiert, überschreiben?", false);
    ScriptedDesktop desktop;
    // The dialog returns "plot.BMP", and WithFile makes that name exist, which triggers the
    // overwrite question.
    desktop.ExpectSave(PlotPictureDialog(), "plot.BMP").WithFile("plot.BMP");
    RecordingOutput output;
    SaveasBitmap1Click(prompts, desktop, output);
    EXPECT_TRUE(output.Files.empty());
}

TEST(PictureCommands, SaveWritesTheChosenFileAtTheChosenSize) {
    ScriptedPrompts prompts;
    prompts.ExpectYesNo("Achtung", "Datei existiert, überschreiben?", true)
        .ExpectInput("Bild", "Bitte X-Auflösung eingeben: ", "561")
        .ExpectInput("Bild", "Bitte Y-Auflösung eingeben: ", "470");
    ScriptedDesktop desktop;
    desktop.ExpectSave(PlotPictureDialog(), "plot.BMP").WithFile("plot.BMP");
    RecordingOutput output;
    SaveasBitmap1Click(prompts, desktop, output);
    EXPECT_EQ(output.Files, std::vector<std::string>{"plot.BMP"});
    EXPECT_EQ(output.Sizes, (std::vector<PictureSize>{{561, 470}}));
}

TEST(PictureCommands, CancelledDialogOrSizeBoxWritesNothing) {
    // One output is shared by both blocks, so the single check at the end covers both cancels.
    RecordingOutput output;
    {
        ScriptedPrompts prompts;
        ScriptedDesktop desktop;
        // A cancelled dialog asks nothing further; no prompt is scripted.
        desktop.ExpectSave(PlotPictureDialog(), std::nullopt);
        SaveasBitmap1Click(prompts, desktop, output);
    }
    {
        ScriptedPrompts prompts;
        prompts.ExpectInput("Bild", "Bitte X-Auflösung eingeben: ", std::nullopt);
        ScriptedDesktop desktop;
        desktop.ExpectSave(TimingPictureDialog(), "TimeLine.BMP");
        ToFileClick(prompts, desktop, output);
    }
    EXPECT_TRUE(output.Files.empty());
}

TEST(PictureCommands, TimingWindowReplacesAnExistingFileWithoutAsking) {
    // No ExpectYesNo is scripted although TimeLine.BMP exists, so any overwrite question would
    // break the script.
    ScriptedPrompts prompts;
    prompts.ExpectInput("Bild", "Bitte X-Auflösung eingeben: ", "793")
        .ExpectInput("Bild", "Bitte Y-Auflösung eingeben: ", "300");
    ScriptedDesktop desktop;
    desktop.ExpectSave(TimingPictureDialog(), "TimeLine.BMP").WithFile("TimeLine.BMP");
    RecordingOutput output;
    ToFileClick(prompts, desktop, output);
    EXPECT_EQ(output.Files, std::vector<std::string>{"TimeLine.BMP"});
}

TEST(DefaultExt, AddedOnlyToANameWithoutExtension) {
    // The extension is added with or without a leading dot. A dot in a directory name does not
    // count as an extension. An empty extension or an empty name leaves the name unchanged.
    const struct {
        const char* Name;
        const char* Ext;
        const char* Expected;
    } cases[] = {
        {"Bild", "BMP", "Bild.BMP"},
        {"Bild.png", "BMP", "Bild.png"},
        {"data/Kal", ".CAL", "data/Kal.CAL"},
        {"my.dir/Kal", ".CAL", "my.dir/Kal.CAL"},
        {"Daten", "", "Daten"},
        {"", "KMX", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(WithDefaultExt(c.Name, c.Ext), c.Expected) << c.Name;
}

}  // namespace
}  // namespace kmx::display
