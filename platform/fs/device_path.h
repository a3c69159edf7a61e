#pragma once
// The one place where an instrument path ("\FlashFX Disk\System\mode.txt",
// "\Hard Disk\...", a bare name relative to "\") becomes a host path below the
// device root. Everywhere else the program keeps the instrument's path strings.
#include <filesystem>
#include <optional>
#include <string_view>

namespace plat {

// Each segment is matched case-insensitively against what exists, as on the
// instrument's file system; segments that do not exist yet keep the case they
// were given. Paths that would leave the device root (".." segments, host
// absolute paths, drive letters) give nothing, with last error
// ERROR_PATH_NOT_FOUND.
std::optional<std::filesystem::path> host_path(std::u16string_view instrument_path);
std::optional<std::filesystem::path> host_path(std::string_view instrument_path_utf8);
// The same for a save that replaces the entry at the path: a link standing
// at the last segment is not followed (the save puts its file in the link's
// place), so only its folder must lie below the device root.
std::optional<std::filesystem::path> host_entry_path(std::u16string_view instrument_path);

// Whether a host path, with every symbolic link of its existing part
// followed, lies below the device root.
bool inside_device_root(const std::filesystem::path& host);
// The same below any host folder (the device root a part of the simulated
// world was made for).
bool inside_folder(const std::filesystem::path& host, const std::filesystem::path& folder);

}  // namespace plat
