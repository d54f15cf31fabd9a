/*
 * Builds an HDF5 file entirely in memory from a HierarchicalData description and returns its
 * bytes. FileImage creates the groups first, then the datasets of plain values, then the datasets
 * of object references, then soft links, and then the attributes of groups and datasets, so each
 * reference is made after the object it names. Handle owns each library identifier and releases it
 * with its paired close call when it goes out of scope, so an early return on failure frees what
 * was opened. WriteDataset and WriteAttribute pick file and memory types at compile time from the
 * variant's alternative, and any failure stops the build with a message naming the path.
 */
#include "platform/hdf5_writer.h"

#include <hdf5.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <variant>
#include <vector>

namespace kmx::platform {

namespace {

// An identifier of the library with the call that releases it.
class Handle {
public:
    Handle(hid_t id, herr_t (*close)(hid_t)) : Id(id), Close(close) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // The moved-from Handle is left at -1 so only the new owner closes the identifier; the helpers
    // below return Handles by value and rely on this.
    Handle(Handle&& other) noexcept : Id(other.Id), Close(other.Close) { other.Id = -1; }
    // A negative identifier is a failed creation and is never passed to its close call.
    ~Handle() {
        if (Id >= 0) Close(Id);
    }
    hid_t get() const { return Id; }
    bool ok() const { return Id >= 0; }

private:
    hid_t Id;
    herr_t (*Close)(hid_t);
};

// A variable-length UTF-8 string type, read by the library as an array of char pointers; the
// caller's Handle must stay alive while the type is in use.
Handle Utf8StringType() {
    Handle type(H5Tcopy(H5T_C_S1), H5Tclose);
    H5Tset_size(type.get(), H5T_VARIABLE);
    H5Tset_cset(type.get(), H5T_CSET_UTF8);
    return type;
}

// The boolean of h5py: an enumeration over an 8-bit integer, FALSE = 0 and TRUE = 1.
Handle BooleanType() {
    Handle type(H5Tenum_create(H5T_NATIVE_INT8), H5Tclose);
    const std::int8_t no = 0;
    const std::int8_t yes = 1;
    // Each member's value is read through a pointer to an 8-bit integer, matching the
    // enumeration's base type.
    H5Tenum_insert(type.get(), "FALSE", &no);
    H5Tenum_insert(type.get(), "TRUE", &yes);
    return type;
}

// An empty shape gives a scalar space; a shape of {3, 2} gives a fixed 3 by 2 space, since a null
// maximum makes the maximum equal to the current size.
Handle Space(const std::vector<std::size_t>& shape) {
    if (shape.empty()) return Handle(H5Screate(H5S_SCALAR), H5Sclose);
    std::vector<hsize_t> dims(shape.begin(), shape.end());
    return Handle(H5Screate_simple(static_cast<int>(dims.size()), dims.data(), nullptr), H5Sclose);
}

// The pointers point into texts and hold only while that vector lives unchanged.
std::vector<const char*> Pointers(const std::vector<std::string>& texts) {
    std::vector<const char*> p;
    p.reserve(texts.size());
    for (const auto& t : texts) p.push_back(t.c_str());
    return p;
}

bool WriteDataset(hid_t file, const files::Dataset& d) {
    const Handle space = Space(d.Shape);
    if (!space.ok()) return false;
    return std::visit(
        [&](const auto& values) {
            using T = typename std::decay_t<decltype(values)>::value_type;
            hid_t fileType = 0;
            hid_t memType = 0;
            // Both types are made on each call, whatever T is, so their Handles outlive the create
            // and write calls below; only one of them, or neither, is used.
            const Handle text = Utf8StringType();
            const Handle boolean = BooleanType();
            if constexpr (std::is_same_v<T, double>) {
                // Numbers are stored little-endian in the file whatever the machine; the native
                // memory type lets the library convert on write.
                fileType = H5T_IEEE_F64LE;
                memType = H5T_NATIVE_DOUBLE;
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                fileType = H5T_STD_I64LE;
                memType = H5T_NATIVE_INT64;
            } else if constexpr (std::is_same_v<T, std::uint64_t>) {
                fileType = H5T_STD_U64LE;
                memType = H5T_NATIVE_UINT64;
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                fileType = H5T_STD_I32LE;
                memType = H5T_NATIVE_INT32;
            } else if constexpr (std::is_same_v<T, files::Boolean>) {
                // Booleans and texts use the same type in memory and in the file, so no conversion
                // takes place.
                fileType = boolean.get();
                memType = boolean.get();
            } else if constexpr (std::is_same_v<T, files::ObjectReference>) {
                fileType = H5T_STD_REF_OBJ;
                memType = H5T_STD_REF_OBJ;
            } else {
                fileType = text.get();
                memType = text.get();
            }
            // Long series (a recorded signal) in compressed chunks, which readers take a piece
            // at a time.
            const Handle create(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
            // Chunked only when ChunkRows is positive, the dataset is not scalar and it has
            // values; a chunk spans every dimension whole except the first, capped at ChunkRows
            // rows. Shape {10000, 4} with ChunkRows 1024 gives chunks of {1024, 4}; shape {500}
            // gives one chunk of {500}.
            if (d.ChunkRows > 0 && !d.Shape.empty() && !values.empty()) {
                std::vector<hsize_t> chunk(d.Shape.begin(), d.Shape.end());
                chunk[0] = std::min<hsize_t>(chunk[0], d.ChunkRows);
                if (H5Pset_chunk(create.get(), static_cast<int>(chunk.size()), chunk.data()) < 0 ||
                    H5Pset_deflate(create.get(), 4) < 0)
                    return false;
            }
            // The dataset's parent groups must already exist, which FileImage ensures by making
            // all groups before any dataset.
            const Handle set(H5Dcreate2(file, d.Path.c_str(), fileType, space.get(), H5P_DEFAULT,
                                        create.get(), H5P_DEFAULT),
                             H5Dclose);
            if (!set.ok()) return false;
            // An empty dataset is created with its shape and no data written.
            if (values.empty()) return true;
            if constexpr (std::is_same_v<T, std::string>) {
                const auto p = Pointers(values);
                return H5Dwrite(set.get(), memType, H5S_ALL, H5S_ALL, H5P_DEFAULT, p.data()) >= 0;
            } else if constexpr (std::is_same_v<T, files::ObjectReference>) {
                std::vector<hobj_ref_t> refs(values.size());
                for (std::size_t i = 0; i < values.size(); ++i)
                    if (H5Rcreate(&refs[i], file, values[i].Path.c_str(), H5R_OBJECT, -1) < 0)
                        return false;
                return H5Dwrite(set.get(), memType, H5S_ALL, H5S_ALL, H5P_DEFAULT, refs.data()) >=
                       0;
            } else {
                // The remaining types are written straight from the vector's contiguous storage in
                // the native memory type.
                return H5Dwrite(set.get(), memType, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) >=
                       0;
            }
        },
        d.Values);
}

bool WriteAttribute(hid_t file, hid_t object, const files::Attribute& a) {
    return std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            const Handle text = Utf8StringType();
            hid_t type = text.get();
            // A list of texts gets a one-dimensional space of its length; every other value gets a
            // scalar space.
            std::vector<std::size_t> shape;
            if constexpr (std::is_same_v<T, std::vector<std::string>>) shape = {value.size()};
            const Handle space = Space(shape);
            // Numbers and references override the default text type; the file stores numbers
            // little-endian and they are written from native memory types.
            if constexpr (std::is_same_v<T, double>) type = H5T_IEEE_F64LE;
            if constexpr (std::is_same_v<T, std::int64_t>) type = H5T_STD_I64LE;
            if constexpr (std::is_same_v<T, files::ObjectReference>) type = H5T_STD_REF_OBJ;
            const Handle attr(
                H5Acreate2(object, a.Name.c_str(), type, space.get(), H5P_DEFAULT, H5P_DEFAULT),
                H5Aclose);
            if (!attr.ok()) return false;
            if constexpr (std::is_same_v<T, std::string>) {
                const char* p = value.c_str();
                return H5Awrite(attr.get(), type, &p) >= 0;
            } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                // An empty list leaves the attribute created with a zero-length space and nothing
                // written.
                if (value.empty()) return true;
                const auto p = Pointers(value);
                return H5Awrite(attr.get(), type, p.data()) >= 0;
            } else if constexpr (std::is_same_v<T, double>) {
                return H5Awrite(attr.get(), H5T_NATIVE_DOUBLE, &value) >= 0;
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return H5Awrite(attr.get(), H5T_NATIVE_INT64, &value) >= 0;
            } else {
                // The remaining alternative is written as an object reference resolved by its
                // path, so the named object must exist already.
                hobj_ref_t ref{};
                if (H5Rcreate(&ref, file, value.Path.c_str(), H5R_OBJECT, -1) < 0) return false;
                return H5Awrite(attr.get(), H5T_STD_REF_OBJ, &ref) >= 0;
            }
        },
        a.Value);
}

bool WriteAttributes(hid_t file, const std::string& path,
                     const std::vector<files::Attribute>& attributes) {
    // No attributes means the object is not opened at all.
    if (attributes.empty()) return true;
    // Opens the object at path whether it is a group or a dataset.
    const Handle object(H5Oopen(file, path.c_str(), H5P_DEFAULT), H5Oclose);
    if (!object.ok()) return false;
    for (const auto& a : attributes)
        if (!WriteAttribute(file, object.get(), a)) return false;
    return true;
}

}  // namespace

std::optional<std::string> Hdf5Writer::FileImage(const files::HierarchicalData& data,
                                                 std::string& error) {
    // The library reports failures through its return values; its own printing stays off.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const Handle access(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
    // The core driver grows its memory in steps of 1 << 20 = 1048576 bytes, and the false
    // backing-store flag keeps the file from being written to disk on close.
    if (!access.ok() || H5Pset_fapl_core(access.get(), 1 << 20, false) < 0) {
        error = "the HDF5 library cannot make a file in memory";
        return std::nullopt;
    }
    // The name serves the in-memory file only; truncation makes a fresh empty file.
    const Handle file(H5Fcreate("kalomedrix-export.nwb", H5F_ACC_TRUNC, H5P_DEFAULT, access.get()),
                      H5Fclose);
    if (!file.ok()) {
        error = "the HDF5 library cannot make a file in memory";
        return std::nullopt;
    }
    for (const auto& g : data.Groups) {
        // The root group exists in every new file; other groups are created in list order, so a
        // parent must come before its children.
        if (g.Path == "/") continue;
        const Handle group(
            H5Gcreate2(file.get(), g.Path.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
            H5Gclose);
        if (!group.ok()) {
            error = "cannot create the group " + g.Path;
            return std::nullopt;
        }
    }
    // References last among the datasets: each needs the object it names.
    auto isReferences = [](const files::Dataset& d) {
        return std::holds_alternative<std::vector<files::ObjectReference>>(d.Values);
    };
    // Two passes over the datasets: plain values on the first, object references on the second.
    for (const bool references : {false, true})
        for (const auto& d : data.Datasets) {
            if (isReferences(d) != references) continue;
            if (!WriteDataset(file.get(), d)) {
                error = "cannot write the dataset " + d.Path;
                return std::nullopt;
            }
        }
    for (const auto& l : data.Links)
        if (H5Lcreate_soft(l.Target.c_str(), file.get(), l.Path.c_str(), H5P_DEFAULT, H5P_DEFAULT) <
            0) {
            error = "cannot link " + l.Path + " to " + l.Target;
            return std::nullopt;
        }
    // Attributes last: a reference needs the object it names.
    for (const auto& g : data.Groups)
        if (!WriteAttributes(file.get(), g.Path, g.Attributes)) {
            error = "cannot write the attributes of " + g.Path;
            return std::nullopt;
        }
    for (const auto& d : data.Datasets)
        if (!WriteAttributes(file.get(), d.Path, d.Attributes)) {
            error = "cannot write the attributes of " + d.Path;
            return std::nullopt;
        }
    // The flush brings the in-memory image up to date before its size and bytes are taken.
    if (H5Fflush(file.get(), H5F_SCOPE_GLOBAL) < 0) {
        error = "cannot finish the file";
        return std::nullopt;
    }
    // A call with a null buffer only returns the image's size in bytes.
    const ssize_t size = H5Fget_file_image(file.get(), nullptr, 0);
    if (size < 0) {
        error = "cannot take the file's image";
        return std::nullopt;
    }
    std::string image(static_cast<std::size_t>(size), '\0');
    // The second call copies the image; a count that differs from the first size counts as a
    // failure.
    if (H5Fget_file_image(file.get(), image.data(), image.size()) != size) {
        error = "cannot take the file's image";
        return std::nullopt;
    }
    return image;
}

}  // namespace kmx::platform
