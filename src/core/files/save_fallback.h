#pragma once
// A result that took hours to measure must not be lost to a file that cannot be written. Before
// a run the place asked for is tried with a probe file; when the save still fails at the end
// (the disk filled up, the folder was removed meanwhile) the result goes to a dated file in
// another folder instead.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/prompts.h"
#include "files/safe_write.h"

namespace kmx::files {

// 0 when a new file can be made where fileName asks, else the system's error number: the
// folder must exist and take a new file (a probe file is created beside the target and removed
// again), and the name must not be a folder. An existing file of that name is left alone.
int ProbeNewFile(const std::string& fileName, FileOps& fileOps);

// "<folder>/<stem of fileName>-<stamp><extension of fileName, else .KMX>", with "-2", "-3", ...
// before the extension while a file of that name exists.
std::string DatedFileName(const std::string& folder, const std::string& fileName,
                          const std::string& stamp);

// Writes content under a dated name (DatedFileName) in the first of the folders that takes it,
// each with a safe write (a failure shows its message and the next folder is tried). A folder
// named twice is tried once. The path written, or nothing when no folder took it.
std::optional<std::string> WriteToFallback(std::string_view content, const std::string& fileName,
                                           const std::vector<std::string>& folders,
                                           const std::string& stamp, FileOps& fileOps,
                                           Prompts& prompts);

}  // namespace kmx::files
