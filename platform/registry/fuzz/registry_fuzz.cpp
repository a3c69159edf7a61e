// Any bytes read as a registry file: refused with a reason, or taken as a
// tree that is written back as a file reading as the same tree and
// generation.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/registry/registry_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace plat::detail;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    uint64_t generation = 0;
    std::string error;
    const auto tree = parse_registry(text, &generation, &error);
    if (!tree) {
        if (error.empty()) std::abort();
        return 0;
    }
    const std::string written = serialize_registry(*tree, generation);
    uint64_t again_generation = 0;
    const auto again = parse_registry(written, &again_generation, &error);
    if (!again || again_generation != generation) std::abort();
    if (serialize_registry(*again, again_generation) != written) std::abort();
    return 0;
}
