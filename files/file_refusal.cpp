#include "files/file_refusal.h"

#include <string>

#include "core/res_string.h"
#include "platform/fs/whole_file.h"
#include "platform/text/utf.h"

namespace files {

namespace {
constexpr uint32_t kNotAFile = 64663, kTooLarge = 64664, kOutsideRoot = 64665, kUnreadable = 64666;
constexpr uint64_t kMegabyte = uint64_t{1} << 20;
}  // namespace

core::Text FileRefusal(const core::Text& folder, const core::Text& name, uint64_t max_bytes) {
    const plat::WholeFile file = plat::probe_whole_file(folder + u"\\" + name, max_bytes);
    const std::string shown = plat::to_utf8(name);
    using Status = plat::WholeFile::Status;
    switch (file.status) {
        case Status::Read:
        case Status::Missing:
            return {};
        case Status::NotAFile:
            return FormatResString(kNotAFile, shown.c_str());
        case Status::TooLarge:
            return FormatResString(kTooLarge, shown.c_str(),
                                   static_cast<unsigned>(file.size / kMegabyte),
                                   static_cast<unsigned>(max_bytes / kMegabyte));
        case Status::OutsideRoot:
            return FormatResString(kOutsideRoot, shown.c_str());
        case Status::Unreadable:
            break;
    }
    return FormatResString(kUnreadable, shown.c_str());
}

}  // namespace files
