/*
 * Looks up entries of HierarchicalData and attribute lists by exact path or name. Each lookup
 * scans its vector linearly, returns a pointer to the first match, and returns nullptr when there
 * is none.
 */
#include "files/hierarchical_data.h"

#include <algorithm>

namespace kmx::files {

const Group* HierarchicalData::FindGroup(const std::string& path) const {
    const auto found =
        std::find_if(Groups.begin(), Groups.end(), [&](const Group& g) { return g.Path == path; });
    return found == Groups.end() ? nullptr : &*found;
}

const Dataset* HierarchicalData::FindDataset(const std::string& path) const {
    const auto found = std::find_if(Datasets.begin(), Datasets.end(),
                                    [&](const Dataset& d) { return d.Path == path; });
    return found == Datasets.end() ? nullptr : &*found;
}

const AttributeValue* FindAttribute(const std::vector<Attribute>& attributes,
                                    const std::string& name) {
    const auto found = std::find_if(attributes.begin(), attributes.end(),
                                    [&](const Attribute& a) { return a.Name == name; });
    // The pointer refers into the vector, so changing the vector can leave it dangling.
    return found == attributes.end() ? nullptr : &found->Value;
}

}  // namespace kmx::files
