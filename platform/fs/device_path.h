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
// The first folder of a host path below the device root (the root's own
// folders, never the root itself nor the path's last name) that is a link
// leading out of the root, a link that leads nowhere or loops included;
// nothing when every folder stays inside or the path is not below the root.
std::optional<std::filesystem::path> folder_leading_out(const std::filesystem::path& host);

// The first of the programs' own folders of the device root (run/, spool/)
// that leads out of it: what the programs make there would be made outside.
std::optional<std::filesystem::path> own_folder_leading_out();

}  // namespace plat
