/*
 * Lists the entry names of one folder through std::filesystem, passing an error_code so that a
 * missing or unreadable folder, or an error partway through, ends the list instead of throwing.
 */
#include "platform/system_device_folder.h"

#include <filesystem>
#include <system_error>

namespace kmx::platform {

std::vector<std::string> SystemDeviceFolder::Entries(const std::string& folder) const {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error))
        names.push_back(it->path().filename().string());
    return names;
}

}  // namespace kmx::platform
