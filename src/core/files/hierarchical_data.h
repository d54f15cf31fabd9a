#pragma once
// A hierarchical data file (HDF5) as plain values: groups, datasets and their attributes, named by
// their absolute paths. Core decides what such a file holds (the NWB export builds one); the
// HierarchicalWriter seam turns it into the bytes of a file, so core never links the HDF5 library.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kmx::files {

// A reference to the group or dataset at Path (an HDF5 object reference).
struct ObjectReference {
    std::string Path;
    friend bool operator==(const ObjectReference&, const ObjectReference&) = default;
};

// Strings are UTF-8 and stored as variable-length UTF-8 strings.
using AttributeValue =
    std::variant<std::string, std::vector<std::string>, double, std::int64_t, ObjectReference>;

struct Attribute {
    std::string Name;
    AttributeValue Value;
};

// A truth value, stored as the enumeration (FALSE = 0, TRUE = 1 over an 8-bit integer) that
// h5py and the NWB tools read as a boolean.
enum class Boolean : std::uint8_t { False = 0, True = 1 };

using DatasetValues =
    std::variant<std::vector<double>, std::vector<std::int64_t>, std::vector<std::uint64_t>,
                 std::vector<std::string>, std::vector<Boolean>, std::vector<std::int32_t>,
                 std::vector<ObjectReference>>;

struct Dataset {
    std::string Path;
    DatasetValues Values;
    // The dimensions, row-major; empty for a scalar (then Values holds exactly one value).
    std::vector<std::size_t> Shape;
    std::vector<Attribute> Attributes;
    // Stored in chunks of this many rows, compressed (deflate); 0: contiguous, as it is.
    std::size_t ChunkRows = 0;
};

struct Group {
    std::string Path;  // "/" is the root
    std::vector<Attribute> Attributes;
};

// A name at Path that stands for the object at Target (an HDF5 soft link, as NWB's links are).
struct Link {
    std::string Path;
    std::string Target;
};

struct HierarchicalData {
    // Parents before their children; the root "/" first.
    std::vector<Group> Groups;
    std::vector<Dataset> Datasets;
    std::vector<Link> Links;

    const Group* FindGroup(const std::string& path) const;
    const Dataset* FindDataset(const std::string& path) const;
};

// The attribute of that name, nothing when there is none.
const AttributeValue* FindAttribute(const std::vector<Attribute>& attributes,
                                    const std::string& name);

// Makes the bytes of a file holding the data (the HDF5 library in platform/hdf5_writer.h).
class HierarchicalWriter {
public:
    virtual ~HierarchicalWriter() = default;
    // The whole file image; nothing when the library refused, with its reason in `error`.
    virtual std::optional<std::string> FileImage(const HierarchicalData& data,
                                                 std::string& error) = 0;
};

}  // namespace kmx::files
