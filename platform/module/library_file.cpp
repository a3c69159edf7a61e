#include "platform/module/library_file.h"

#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace plat::detail {

namespace {

#if defined(__x86_64__)
constexpr uint16_t kHostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kHostMachine = EM_AARCH64;
#else
#error "the host's machine number for shared libraries"
#endif

// Whether [offset, offset + size) lies within a file of `file_size` bytes,
// without overflowing.
bool within(uint64_t offset, uint64_t size, uint64_t file_size) {
    return offset <= file_size && size <= file_size - offset;
}

bool read_at(int fd, void* into, size_t size, uint64_t offset) {
    auto* bytes = static_cast<char*>(into);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string library_file_problem(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::string("cannot be read (") + std::strerror(errno) + ")";
    const auto size = static_cast<uint64_t>(st.st_size);
    if (size == 0) return "is empty";
    Elf64_Ehdr header{};
    if (size < sizeof header || !read_at(fd, &header, sizeof header, 0) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return "is not a library";
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_machine != kHostMachine || header.e_type != ET_DYN)
        return "is a library for another kind of machine or use";
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 ||
        !within(header.e_phoff, uint64_t{header.e_phnum} * sizeof(Elf64_Phdr), size))
        return "is cut short: its program headers end past its end";
    if (header.e_shoff != 0 && header.e_shnum != 0 &&
        (header.e_shentsize != sizeof(Elf64_Shdr) ||
         !within(header.e_shoff, uint64_t{header.e_shnum} * sizeof(Elf64_Shdr), size)))
        return "is cut short: its section headers end past its end";
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    if (!read_at(fd, segments.data(), segments.size() * sizeof(Elf64_Phdr), header.e_phoff))
        return "cannot be read whole";
    bool loadable = false;
    for (const Elf64_Phdr& segment : segments) {
        if (segment.p_type != PT_LOAD && segment.p_type != PT_DYNAMIC) continue;
        loadable = loadable || segment.p_type == PT_LOAD;
        if (!within(segment.p_offset, segment.p_filesz, size) || segment.p_filesz > segment.p_memsz)
            return "is cut short: a loadable segment ends past its end";
    }
    if (!loadable) return "is not a library (it has nothing to load)";
    return {};
}

}  // namespace plat::detail
