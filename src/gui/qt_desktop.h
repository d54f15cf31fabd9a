#pragma once
#include <QString>

#include "common/desktop.h"

class QWidget;

namespace kmx::gui {

// The file dialogs on QFileDialog, the file-exists test on the file system.
class QtDesktop final : public Desktop {
public:
    explicit QtDesktop(QWidget* parent) : Parent(parent) {}
    std::optional<std::string> OpenFileName(const FileDialogSpec& dialog) override;
    std::optional<std::string> SaveFileName(const FileDialogSpec& dialog) override;
    bool FileExists(const std::string& path) override;

private:
    QWidget* Parent;
};

// "Kalomedrix Dateien|*.kmx|Alle Dateien|*.*" as Qt writes filters: "Kalomedrix Dateien (*.kmx
// *.KMX);;Alle Dateien (*)". File names on this platform are case-sensitive, so a pattern of one
// case also shows the files in the other; "*.*" shows every file, with or without a dot.
QString QtFilter(const std::string& filter);

}  // namespace kmx::gui
