#pragma once
// What every part of the NWB export builds with: typed groups and datasets (each with its
// namespace, neurodata_type and a new object_id, as NWB files carry them) and hdmf-common tables
// (DynamicTable and its subtypes: a colnames list, an id column, VectorData columns, VectorIndex
// for the ragged ones).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/hierarchical_data.h"
#include "files/nwb_export.h"

namespace kmx::files::nwb {

class Builder {
public:
    explicit Builder(const UuidSource& uuids) : Uuids(uuids) {}

    HierarchicalData Data;

    // The attributes of an object of a type: namespace, neurodata_type, a new object_id, then
    // `more`.
    std::vector<Attribute> Typed(const char* ns, const char* type,
                                 std::vector<Attribute> more = {});
    // A new identifier.
    std::string NewId() { return Uuids(); }

    void AddGroup(std::string path, std::vector<Attribute> attrs = {});
    // The group and every missing group above it.
    void AddGroups(const std::string& path);
    // A scalar text.
    void AddText(std::string path, std::string text);
    // A one-dimensional list of texts.
    void AddTexts(std::string path, std::vector<std::string> texts);

private:
    const UuidSource& Uuids;
};

// A table column: its values and description; Index makes it ragged (row i ends at Index[i]).
struct Column {
    std::string Name;
    std::string Description;
    DatasetValues Values;
    std::vector<std::size_t> Shape;  // empty: one dimension, one value per row
    std::optional<std::vector<std::uint64_t>> Index;
    std::vector<Attribute> Extra;
};

// A plain column: one value per row.
Column Col(std::string name, std::string description, DatasetValues values);

// The table at `path`, of type `type` in namespace `ns`, with `rows` rows (ids 0 to rows - 1).
void AddTable(Builder& b, const std::string& path, const char* ns, const char* type,
              std::string description, std::size_t rows, std::vector<Column> columns);

}  // namespace kmx::files::nwb
