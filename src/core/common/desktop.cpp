/*
 * Adds a file dialog's default extension to a chosen name.
 */
#include "common/desktop.h"

namespace kmx {

std::string WithDefaultExt(const std::string& fileName, const std::string& defaultExt) {
    if (defaultExt.empty() || fileName.empty()) return fileName;
    const auto slash = fileName.find_last_of('/');
    const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    // Only the part after the last slash counts: a dot in a folder name does not stop
    // "dir.v2/bild" from getting its extension.
    if (base.empty() || base.find('.') != std::string::npos) return fileName;
    return fileName + (defaultExt.front() == '.' ? "" : ".") + defaultExt;
}

}  // namespace kmx
