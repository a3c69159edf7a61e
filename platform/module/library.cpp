#include "platform/module/library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "platform/fs/device_path.h"
#include "platform/fs/host_io.h"
#include "platform/kernel/debug_out.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/last_error.h"
#include "platform/module/library_file.h"
#include "platform/process/process.h"
#include "platform/text/utf.h"

namespace plat {

namespace fs = std::filesystem;

namespace {

// The literal name, then "X.so" for "X.dll".
std::vector<std::u16string> spellings(std::u16string_view name) {
    std::vector<std::u16string> names{std::u16string(name)};
    if (name.size() > 4 && equals_ignore_case(name.substr(name.size() - 4), u".dll"))
        names.push_back(std::u16string(name.substr(0, name.size() - 4)) + u".so");
    return names;
}

std::u16string program_folder() {
    std::u16string path = program_path();
    size_t cut = path.find_last_of(u'\\');
    return cut == std::u16string::npos ? std::u16string(u"\\") : path.substr(0, cut + 1);
}

// Whether the file at `host` holds what its headers promise, looked at
// before the loader maps it: a file cut short, empty, foreign or of random
// bytes is said in one line and not mapped (a page the loader touches past
// a file's end would end the program with a signal).
bool holds_a_library(const fs::path& host) {
    const int fd = detail::open_regular_file(AT_FDCWD, host.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const std::string problem = detail::library_file_problem(fd);
    ::close(fd);
    if (problem.empty()) return true;
    debug_printf("Library: %s %s; not loaded\n", host.c_str(), problem.c_str());
    return false;
}

}  // namespace

Library::~Library() {
    unload();
}

Library::Library(Library&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

Library& Library::operator=(Library&& other) noexcept {
    if (this != &other) {
        unload();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

Library Library::load(std::u16string_view name) {
    std::vector<std::u16string> folders;
    if (name.find_first_of(u"\\/") != std::u16string_view::npos)
        folders.push_back(u"");
    else
        folders = {program_folder(), u"\\FlashFX Disk\\System\\", u"\\Windows\\"};
    // A library already in the process under the name is the one returned,
    // as the modules that link it by name reach it: a program started again
    // in the same process from another device root gets no second copy,
    // whose statics (a driver's, the simulated devices) no other module sees.
    const size_t slash = name.find_last_of(u"\\/");
    const std::u16string_view base =
        slash == std::u16string_view::npos ? name : name.substr(slash + 1);
    for (const auto& spelling : spellings(base)) {
        if (void* handle = ::dlopen(to_utf8(spelling).c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            Library library;
            library.handle_ = handle;
            return library;
        }
    }
    uint32_t error = ERROR_MOD_NOT_FOUND;
    for (const auto& folder : folders) {
        for (const auto& spelling : spellings(name)) {
            auto host = host_path(folder + spelling);
            std::error_code ec;
            if (!host || !fs::is_regular_file(*host, ec)) continue;
            // There, but not a library we can load.
            error = ERROR_BAD_EXE_FORMAT;
            if (!holds_a_library(*host)) continue;
            if (void* handle = ::dlopen(host->c_str(), RTLD_NOW | RTLD_LOCAL)) {
                Library library;
                library.handle_ = handle;
                return library;
            }
            const char* why = ::dlerror();
            debug_printf("Library: %s cannot be loaded (%s)\n", host->c_str(),
                         why ? why : "no reason given");
        }
    }
    set_last_error(error);
    return Library();
}

Library Library::load(std::string_view name_utf8) {
    return load(from_utf8(name_utf8));
}

void* Library::symbol(const char* name) const {
    if (!handle_) {
        set_last_error(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* address = ::dlsym(handle_, name);
    if (!address) set_last_error(ERROR_PROC_NOT_FOUND);
    return address;
}

void Library::unload() {
    if (handle_) ::dlclose(std::exchange(handle_, nullptr));
}

}  // namespace plat
