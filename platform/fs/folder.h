#pragma once
// A folder of the instrument's volumes held open: its path is mapped to the
// host folder and checked against the device root once, and its files are
// then opened by name relative to it. Reading every file of a large folder
// this way costs one open each rather than a walk of the whole path.
#include <string_view>

#include "platform/fs/file.h"

namespace plat {

class Folder {
  public:
    Folder() = default;
    ~Folder();
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // An invalid Folder, with the last error set, when the path names no
    // folder below the device root.
    static Folder open(std::u16string_view instrument_path);

    explicit operator bool() const { return fd_ >= 0; }
    // A file of the folder, by its exact name, for reading; the open never
    // waits (see File::open). A name with a separator, a folder, a named
    // pipe, socket or device, and a symbolic link (which is not followed: it
    // could lead out of the device root) give an invalid File with the last
    // error set; such an entry is opened by its instrument path instead,
    // which follows the link only inside the root.
    File open_file(std::u16string_view name) const;

  private:
    explicit Folder(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace plat
