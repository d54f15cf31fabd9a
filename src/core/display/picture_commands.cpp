/*
 * Runs each picture command as a chain of questions, and a cancel at any step ends the command.
 * The chain is the save dialog, for the main window an overwrite question, then the size boxes,
 * and only then the drawing through PictureOutput. The drawing area's screen size is offered as
 * the default in both size boxes.
 */
#include "display/picture_commands.h"

namespace kmx::display {

namespace {

std::optional<PictureSize> AskSize(Prompts& prompts, const PictureOutput& output) {
    const PictureSize screen = output.ScreenSize();
    return AskPictureSize(prompts, screen.Width, screen.Height);
}

}  // namespace

FileDialogSpec PlotPictureDialog() {
    return {KMX_TR("display", "Bild speichern"), "Bild", "BMP",
            KMX_TR("display", "BMP Dateien (*.BMP)|*.BMP|Alle Dateien (*.*)|*.*"), "."};
}

FileDialogSpec TimingPictureDialog() {
    return {"", "TimeLine", "BMP", KMX_TR("display", "Bitmap Dateien|*.BMP|Alle Dateien|*.*"), "."};
}

void CopyPicture(Prompts& prompts, PictureOutput& output) {
    if (const auto size = AskSize(prompts, output)) output.ToClipboard(*size);
}

void SaveasBitmap1Click(Prompts& prompts, Desktop& desktop, PictureOutput& output) {
    const auto fileName = desktop.SaveFileName(PlotPictureDialog());
    // A cancelled dialog ends the command before any size is asked.
    if (!fileName) return;
    if (desktop.FileExists(*fileName) &&
        !prompts.YesNo(CautionCaption, KMX_TR("display", "Datei existiert, überschreiben?")))
        return;
    // Declining to overwrite returns before the size boxes appear.
    if (const auto size = AskSize(prompts, output)) output.ToFile(*fileName, *size);
}

void ToFileClick(Prompts& prompts, Desktop& desktop, PictureOutput& output) {
    const auto fileName = desktop.SaveFileName(TimingPictureDialog());
    if (!fileName) return;
    // Unlike SaveasBitmap1Click, no FileExists check is made here.
    if (const auto size = AskSize(prompts, output)) output.ToFile(*fileName, *size);
}

}  // namespace kmx::display
