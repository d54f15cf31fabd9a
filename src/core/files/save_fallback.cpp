/*
 * Supports saving a result somewhere else when the chosen place fails. ProbeNewFile tests whether
 * a new file can be created beside a target, DatedFileName builds a stamped name that is not yet
 * taken, and WriteToFallback tries each given folder in turn with SafeWriteFile under such a name,
 * returning the first name written.
 */
#include "files/save_fallback.h"

#include <cerrno>
#include <filesystem>

namespace kmx::files {

namespace fs = std::filesystem;

// Returns 0 when a file could be created beside the target, else a positive error number; an empty
// name or a folder gives EISDIR without any probe. The probe file, named ".<name>.probe0.kmxtmp"
// up to "probe99", is removed at once.
int ProbeNewFile(const std::string& fileName, FileOps& fileOps) {
    std::error_code ec;
    fs::path target = fileName;
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::canonical(target, ec);
        if (!ec) target = resolved;
    }
    if (target.filename().empty() || fs::is_directory(target, ec)) return EISDIR;
    int handle = -EEXIST;
    std::string probe;
    for (int attempt = 0; attempt < 100 && handle == -EEXIST; ++attempt) {
        fs::path name = target;
        name.replace_filename("." + target.filename().string() + ".probe" +
                              std::to_string(attempt) + ".kmxtmp");
        probe = name.string();
        handle = fileOps.CreateNew(probe, std::nullopt);
    }
    if (handle < 0) return -handle;
    fileOps.Close(handle);
    fileOps.Remove(probe);
    return 0;
}

// "results.dat" in "/x" with stamp S becomes "/x/results-S.dat", then "/x/results-S-2.dat" and so
// on while taken; an empty stem becomes "Ergebnis" and a missing extension ".KMX". At n = 1000 the
// name is returned whether or not it exists.
std::string DatedFileName(const std::string& folder, const std::string& fileName,
                          const std::string& stamp) {
    const fs::path asked = fileName;
    std::string stem = asked.stem().string();
    if (stem.empty()) stem = "Ergebnis";
    std::string extension = asked.extension().string();
    if (extension.empty()) extension = ".KMX";
    const fs::path base = folder.empty() ? fs::path(".") : fs::path(folder);
    std::error_code ec;
    for (int n = 1;; ++n) {
        const std::string suffix = n == 1 ? std::string() : "-" + std::to_string(n);
        fs::path candidate = base / (stem + "-" + stamp + suffix + extension);
        if (!fs::exists(candidate, ec) || n >= 1000) return candidate.string();
    }
}

std::optional<std::string> WriteToFallback(std::string_view content, const std::string& fileName,
                                           const std::vector<std::string>& folders,
                                           const std::string& stamp, FileOps& fileOps,
                                           Prompts& prompts) {
    std::vector<fs::path> tried;
    for (const std::string& folder : folders) {
        const fs::path path = folder.empty() ? fs::path(".") : fs::path(folder);
        std::error_code ec;
        bool seen = false;
        // A folder listed twice, or reached under another path, is tried once; when equivalent
        // fails, for instance on a missing folder, it counts as a different folder.
        for (const auto& t : tried) seen = seen || t == path || fs::equivalent(t, path, ec);
        if (seen) continue;
        tried.push_back(path);
        const std::string name = DatedFileName(path.string(), fileName, stamp);
        // A failed SafeWriteFile shows its own message, so there is one message for each folder
        // that failed.
        if (SafeWriteFile(name, content, fileOps, prompts)) return name;
    }
    // No name when the list is empty or every folder failed.
    return std::nullopt;
}

}  // namespace kmx::files
