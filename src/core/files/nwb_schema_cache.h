#pragma once
// The schema texts an NWB file caches under /specifications: the NWB core 2.7.0 and hdmf-common
// 1.8.0 namespaces as JSON, one text per schema file and one per namespace, compiled in from
// data/nwb-schema/cache (made from the schema YAML beside it by make_json.py).

#include <string_view>
#include <vector>

namespace kmx::files {

struct CachedSchemaText {
    std::string_view Path;  // below /specifications: "core/2.7.0/nwb.base"
    std::string_view Json;
};

const std::vector<CachedSchemaText>& CachedSchemaTexts();

}  // namespace kmx::files
