#pragma once
// The files in a folder that a running program has finished writing. The
// program writes every file under a hidden name beside the one it will have
// (a save's temporary, a print job being spooled) and renames it once it is
// whole, so a test that lists what the program wrote skips the hidden
// names: what it lists is whole, and a listing never sees a file that is
// gone a moment later.
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace celvane_test {

// The finished regular files of `folder` (with `extension`, when given,
// compared as written), in name order; none when the folder is missing.
inline std::vector<std::filesystem::path> finished_files(const std::filesystem::path& folder,
                                                         const std::string& extension = {}) {
    namespace fs = std::filesystem;
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        if (!extension.empty() && it->path().extension() != extension) continue;
        std::error_code type_ec;
        if (it->is_regular_file(type_ec)) out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The files of `after` that `before` did not hold.
inline std::vector<std::filesystem::path> new_files(
    const std::vector<std::filesystem::path>& before,
    const std::vector<std::filesystem::path>& after) {
    std::vector<std::filesystem::path> out;
    for (const auto& p : after)
        if (std::find(before.begin(), before.end(), p) == before.end()) out.push_back(p);
    return out;
}

}  // namespace celvane_test
