/*
 * Builder appends groups and datasets to its HierarchicalData in call order and draws a fresh
 * identifier from the UuidSource for each typed object. AddTable lays a DynamicTable out as one
 * group, an id dataset, one dataset per column and, for a ragged column, an _index dataset that
 * references its column. Data.Groups must list parents before children, so a group has to be added
 * before anything below it; AddGroups does this by recursing upward first.
 */
#include "files/nwb_builder.h"

#include <variant>

namespace kmx::files::nwb {

std::vector<Attribute> Builder::Typed(const char* ns, const char* type,
                                      std::vector<Attribute> more) {
    // The three NWB attributes come first, then `more` in its order; each call draws one new
    // identifier.
    std::vector<Attribute> attrs = {{"namespace", std::string(ns)},
                                    {"neurodata_type", std::string(type)},
                                    {"object_id", Uuids()}};
    for (auto& a : more) attrs.push_back(std::move(a));
    return attrs;
}

void Builder::AddGroup(std::string path, std::vector<Attribute> attrs) {
    Data.Groups.push_back({std::move(path), std::move(attrs)});
}

void Builder::AddGroups(const std::string& path) {
    // Existing groups and the root are skipped, so repeated or overlapping calls add no
    // duplicates.
    if (path.empty() || path == "/" || Data.FindGroup(path)) return;
    const auto slash = path.rfind('/');
    // Example: "/a/b/c" with none present adds "/a", "/a/b", then "/a/b/c"; the recursion stops at
    // "/a", whose slash is at 0.
    if (slash != std::string::npos && slash > 0) AddGroups(path.substr(0, slash));
    AddGroup(path);
}

void Builder::AddText(std::string path, std::string text) {
    // The empty shape makes a scalar holding the one text.
    Data.Datasets.push_back({std::move(path), std::vector<std::string>{std::move(text)}, {}, {}});
}

void Builder::AddTexts(std::string path, std::vector<std::string> texts) {
    const std::size_t n = texts.size();
    // Shape {n} makes a one-dimensional list, which may have n = 0.
    Data.Datasets.push_back({std::move(path), std::move(texts), {n}, {}});
}

Column Col(std::string name, std::string description, DatasetValues values) {
    return {std::move(name), std::move(description), std::move(values), {}, {}, {}};
}

namespace {

std::size_t ValueCount(const DatasetValues& values) {
    // The length of whichever vector the variant holds.
    return std::visit([](const auto& v) { return v.size(); }, values);
}

}  // namespace

void AddTable(Builder& b, const std::string& path, const char* ns, const char* type,
              std::string description, std::size_t rows, std::vector<Column> columns) {
    // The columns' types are hdmf-common's, named as NWB names every type: namespace,
    // neurodata_type, object_id.
    auto columnType = [&](const char* columnType, std::vector<Attribute> more = {}) {
        return b.Typed("hdmf-common", columnType, std::move(more));
    };
    std::vector<std::string> names;
    // colnames lists the columns in the given order, without id.
    for (const auto& c : columns) names.push_back(c.Name);
    b.AddGroup(path,
               b.Typed(ns, type,
                       {{"colnames", std::move(names)}, {"description", std::move(description)}}));
    std::vector<std::int64_t> ids(rows);
    // Example: rows 3 gives ids [0, 1, 2].
    for (std::size_t i = 0; i < rows; ++i) ids[i] = static_cast<std::int64_t>(i);
    b.Data.Datasets.push_back(
        {path + "/id", std::move(ids), {rows}, columnType("ElementIdentifiers")});
    for (auto& c : columns) {
        const std::string columnPath = path + "/" + c.Name;
        // A ragged column holds all rows' values end to end, so its length follows the values, not
        // `rows`.
        std::vector<std::size_t> shape =
            c.Shape.empty() ? std::vector<std::size_t>{ValueCount(c.Values)} : c.Shape;
        auto attrs = columnType("VectorData", {{"description", c.Description}});
        for (auto& a : c.Extra) attrs.push_back(std::move(a));
        b.Data.Datasets.push_back({columnPath, std::move(c.Values), std::move(shape), attrs});
        // Example: Index {2, 2, 5} gives row 0 values 0 and 1, row 1 none, row 2 values 2 to 4.
        if (c.Index) {
            const std::size_t n = c.Index->size();
            b.Data.Datasets.push_back(
                {columnPath + "_index",
                 std::move(*c.Index),
                 {n},
                 columnType(
                     "VectorIndex",
                     {{"description", "Index into " + c.Name +
                                          ": the values of row i end "
                                          "before this position (and start where row i - 1's "
                                          "end)."},
                      {"target", ObjectReference{columnPath}}})});
        }
    }
}

}  // namespace kmx::files::nwb
