#pragma once
// What the program asks of the desktop beyond message boxes: the file dialogs and a file-exists
// test. The window implements it with Qt's file dialogs; tests use a script of expected dialogs.

#include <optional>
#include <string>

#include "common/text.h"

namespace kmx {

// One file dialog as the program describes it.
struct FileDialogSpec {
    Text Title;              // empty: the desktop's own title for the dialog
    std::string FileName;    // the name the dialog offers first, as "Unnamed" or "Bild"
    std::string DefaultExt;  // added to a chosen name without an extension ("KMX", ".CAL")
    Text Filter;             // description|pattern pairs: "BMP Dateien (*.BMP)|*.BMP|Alle ..."
    std::string InitialDir;  // the folder the dialog opens in, "." for the working folder
    friend bool operator==(const FileDialogSpec&, const FileDialogSpec&) = default;
};

class Desktop {
public:
    virtual ~Desktop() = default;
    // The chosen file's name, nothing when the dialog was cancelled.
    virtual std::optional<std::string> OpenFileName(const FileDialogSpec& dialog) = 0;
    virtual std::optional<std::string> SaveFileName(const FileDialogSpec& dialog) = 0;
    virtual bool FileExists(const std::string& path) = 0;
};

// The default extension added as a file dialog adds it: only when the name's last component has
// no extension at all; a leading dot of the extension is optional.
std::string WithDefaultExt(const std::string& fileName, const std::string& defaultExt);

}  // namespace kmx
