#pragma once
// The HDF5 library behind core's HierarchicalWriter seam: builds the file in memory (the library's
// core driver, no file on disk) and hands back its image, which the caller writes safely like
// every other file.

#include "files/hierarchical_data.h"

namespace kmx::platform {

class Hdf5Writer final : public files::HierarchicalWriter {
public:
    std::optional<std::string> FileImage(const files::HierarchicalData& data,
                                         std::string& error) override;
};

}  // namespace kmx::platform
