#include "files/usb_volume.h"

#include <filesystem>

#include "core/res_string.h"
#include "platform/fs/device_path.h"
#include "platform/fs/file_system.h"

namespace files {

namespace {
constexpr uint32_t kNoUsb = 64255, kUsbOutsideRoot = 64662;
}  // namespace

UsbVolume UsbVolumeState() {
    const uint32_t a = plat::file_attributes(kUsbVolume);
    if (a != plat::INVALID_FILE_ATTRIBUTES)
        return (a & plat::FILE_ATTRIBUTE_DIRECTORY) ? UsbVolume::Present : UsbVolume::Missing;
    // A link stands at the name, yet the path leads nowhere below the root:
    // out of it, or round in a loop.
    const auto entry = plat::host_entry_path(kUsbVolume);
    std::error_code ec;
    if (entry && std::filesystem::is_symlink(*entry, ec) && !plat::host_path(kUsbVolume))
        return UsbVolume::OutsideRoot;
    return UsbVolume::Missing;
}

core::Text UsbVolumeRefusal(UsbVolume state) {
    switch (state) {
        case UsbVolume::Present:
            return {};
        case UsbVolume::OutsideRoot:
            return LoadResString(kUsbOutsideRoot);
        case UsbVolume::Missing:
            break;
    }
    return LoadResString(kNoUsb);
}

}  // namespace files
