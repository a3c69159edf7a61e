#pragma once
// The USB drive's volume "\Hard Disk": a folder of the device root while a
// drive is in. A "\Hard Disk" whose link leads out of the device root is
// refused as every such path is, and the user is told that, not that the
// drive is missing.
#include "core/text.h"

namespace files {

inline constexpr char16_t kUsbVolume[] = u"\\Hard Disk";

enum class UsbVolume { Present, Missing, OutsideRoot };
UsbVolume UsbVolumeState();
// The line that tells the user why the USB volume cannot be used; empty
// when it can.
core::Text UsbVolumeRefusal(UsbVolume state);
inline core::Text UsbVolumeRefusal() {
    return UsbVolumeRefusal(UsbVolumeState());
}

}  // namespace files
