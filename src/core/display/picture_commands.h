#pragma once
// The picture commands of the main window ("&Kopiere nach ClipBoard", "Speichern als Bitmap") and
// of the timing window ("To ClipBrd", "To File"): the questions in core, the drawing and the
// clipboard behind the PictureOutput seam.

#include <string>

#include "common/desktop.h"
#include "common/prompts.h"
#include "display/picture_size.h"

namespace kmx::display {

// One drawing (the plot or the raster) that can be made into a new picture of any size.
class PictureOutput {
public:
    virtual ~PictureOutput() = default;
    // The size of the drawing area on the screen: the defaults of the size boxes.
    virtual PictureSize ScreenSize() const = 0;
    // Draws a new picture of that size and places it on the clipboard, replacing its contents.
    virtual void ToClipboard(PictureSize size) = 0;
    // Draws a new picture of that size and writes it to the file (every failure is shown).
    virtual bool ToFile(const std::string& fileName, PictureSize size) = 0;
};

// The main window's save dialog for pictures and the timing window's.
FileDialogSpec PlotPictureDialog();
FileDialogSpec TimingPictureDialog();

// Copy1Click and the timing window's Button1Click: the size boxes, then the clipboard.
void CopyPicture(Prompts& prompts, PictureOutput& output);
// SaveasBitmap1Click: the save dialog, the overwrite question for an existing file (before the
// size boxes), the size boxes, the file.
void SaveasBitmap1Click(Prompts& prompts, Desktop& desktop, PictureOutput& output);
// ToFileClick: the timing window's save dialog, the size boxes, the file; an existing file is
// replaced without a question.
void ToFileClick(Prompts& prompts, Desktop& desktop, PictureOutput& output);

}  // namespace kmx::display
