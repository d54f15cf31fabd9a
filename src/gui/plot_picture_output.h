#pragma once
#include "display/picture_commands.h"
#include "engine/workspace.h"
#include "files/safe_write.h"

class QWidget;

namespace kmx::gui {

// The main window's plot as a picture: drawn anew at the asked size into a white image, then
// placed on the clipboard or written to a file (PNG for a name ending in ".png", BMP otherwise).
class PlotPictureOutput final : public display::PictureOutput {
public:
    PlotPictureOutput(const engine::Workspace& ws, const QWidget& paintBox, files::FileOps& fileOps,
                      Prompts& prompts)
        : Ws(ws), PaintBox(paintBox), FileOps(fileOps), Ask(prompts) {}

    display::PictureSize ScreenSize() const override;
    void ToClipboard(display::PictureSize size) override;
    bool ToFile(const std::string& fileName, display::PictureSize size) override;

private:
    const engine::Workspace& Ws;
    const QWidget& PaintBox;
    files::FileOps& FileOps;
    Prompts& Ask;
};

}  // namespace kmx::gui
