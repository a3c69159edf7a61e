#include "platform/registry/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/fs/atomic_save.h"
#include "platform/fs/host_io.h"
#include "platform/fs/whole_file.h"
#include "platform/kernel/debug_out.h"
#include "platform/kernel/device_root.h"
#include "platform/kernel/errors.h"

namespace plat::detail {

namespace fs = std::filesystem;

namespace {

// The coarsest change time a host file system keeps, in seconds.
constexpr time_t kCoarseTimeSeconds = 2;
// The most a registry file holds: far beyond the settings of every program
// of the system, and small enough to read at every start. A larger file is
// no registry of ours, and a change that would make the registry larger is
// not saved.
constexpr uint64_t kMaxRegistryBytes = 8u << 20;

fs::path registry_file(const fs::path& root) {
    return root / "registry.txt";
}
fs::path factory_file(const fs::path& root) {
    return root / "registry.factory";
}
// A damaged file is kept as "registry.bad", or the first free name after
// it: every damaged file is kept.
fs::path bad_file(const fs::path& root) {
    return first_free_name(root / "registry.bad");
}

// What stands at `path`, the link itself when it leads nowhere (a loop).
bool describe(const fs::path& path, struct stat& st) {
    return ::stat(path.c_str(), &st) == 0 || ::lstat(path.c_str(), &st) == 0;
}

// Holds the cross-process writer lock while alive. A lock file that cannot
// be taken (a folder or a link at its name) is said in the log, and the
// save goes on under this process's own lock only.
class WriterLock {
  public:
    explicit WriterLock(const fs::path& root) {
        std::error_code ec;
        fs::create_directories(root / kRunFolder, ec);
        const fs::path path = root / kRunFolder / "registry.lock";
        OwnFile file = open_own_file(path, false);
        fd_ = file.fd;
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        } else if (::access((root / kRunFolder).c_str(), W_OK) == 0) {
            // In a root that cannot be written the save fails too and says
            // so itself: only a lock that stands in the way is said here.
            debug_printf("Registry: the lock %s %s; saved without it\n", path.c_str(),
                         file.problem.c_str());
        }
    }
    ~WriterLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

  private:
    int fd_ = -1;
};

// Saves `tree` as the registry file; `text` (when given) receives the text
// saved, when it was.
bool save_tree(const fs::path& root, const RegNode& tree, uint64_t generation,
               std::string* text = nullptr) {
    std::string saved = serialize_registry(tree, generation);
    if (saved.size() > kMaxRegistryBytes ||
        !atomic_save(registry_file(root), std::as_bytes(std::span(saved.data(), saved.size()))))
        return false;
    if (text) *text = std::move(saved);
    return true;
}

}  // namespace

RegistryStore& RegistryStore::instance() {
    static RegistryStore store;
    return store;
}

namespace {

RegNode read_factory(const fs::path& root) {
    const WholeFile file = read_whole_host_file(factory_file(root), kMaxRegistryBytes);
    std::string problem = file.problem();
    if (file) {
        if (auto tree = parse_registry(file.data, nullptr, &problem)) return std::move(*tree);
        problem = "is damaged (" + problem + ")";
    }
    if (!file.missing())
        std::fprintf(stderr, "registry: the factory registry %s %s; starting empty\n",
                     factory_file(root).c_str(), problem.c_str());
    return empty_registry();
}

}  // namespace

void RegistryStore::load_factory() {
    tree_ = read_factory(root_);
    text_.clear();
}

void RegistryStore::restore() {
    if (text_.empty()) {
        load_factory();
        return;
    }
    if (auto tree = parse_registry(text_, nullptr, nullptr)) {
        tree_ = std::move(*tree);
        return;
    }
    // Not to be: the text was the file's or a save's. The next access reads
    // the file again.
    load_factory();
    loaded_ = Loaded{};
}

RegNode RegistryStore::factory() {
    return read_factory(device_root());
}

// Under the writer lock: keeps the file that cannot be taken aside, says so
// in one line, and puts the factory registry in its place. A file that
// cannot be moved aside stays where it is and is never saved over: the
// factory registry then serves this process without being saved.
void RegistryStore::set_aside(const std::string& problem, const struct stat& seen) {
    const fs::path file = registry_file(root_);
    const fs::path bad = bad_file(root_);
    std::error_code ec;
    fs::rename(file, bad, ec);
    load_factory();
    if (ec) {
        std::fprintf(stderr,
                     "registry: %s %s and cannot be kept aside (%s); the factory registry is "
                     "used and nothing is saved over it\n",
                     file.c_str(), problem.c_str(), ec.message().c_str());
        loaded_ = Loaded{true, true, seen.st_dev, seen.st_ino, seen.st_size, seen.st_ctim};
        loaded_.refused = true;
        return;
    }
    std::fprintf(stderr, "registry: %s %s; kept as %s, the factory registry takes its place\n",
                 file.c_str(), problem.c_str(), bad.c_str());
    save_tree(root_, tree_, loaded_.generation + 1);
    loaded_ = Loaded{};  // the next refresh takes the saved file
}

// A file that failed to open for a passing reason (no descriptor or memory
// left) is neither replaced nor set aside.
bool RegistryStore::passing_failure(int err) {
    return err == EMFILE || err == ENFILE || err == ENOMEM || err == EINTR || err == EAGAIN;
}

bool RegistryStore::unchanged(const struct stat& st) const {
    return loaded_.valid && loaded_.exists && (loaded_.settled || loaded_.refused) &&
           st.st_dev == loaded_.dev && st.st_ino == loaded_.ino && st.st_size == loaded_.size &&
           st.st_ctim.tv_sec == loaded_.changed.tv_sec &&
           st.st_ctim.tv_nsec == loaded_.changed.tv_nsec;
}

void RegistryStore::confirm() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Change times may be as coarse as two seconds: a file changed within
    // that of now could be followed by another with the same change time.
    loaded_.settled = loaded_.changed.tv_sec + kCoarseTimeSeconds < now.tv_sec;
}

void RegistryStore::refresh(bool locked) {
    fs::path root = device_root();
    if (root != root_) {
        root_ = root;
        loaded_ = Loaded{};
    }
    // Every save puts a new file in place: a file that looks as it did,
    // long after it was last changed, is the one the tree came from.
    struct stat before {};
    if (describe(registry_file(root_), before) && unchanged(before)) return;
    // Opened without waiting: a pipe or a device in the file's place is
    // refused at once.
    const int fd = open_regular_file(AT_FDCWD, registry_file(root_).c_str(), O_RDONLY);
    if (fd < 0) {
        const int err = errno;
        const WholeFile why = whole_file_refused(registry_file(root_), err, kMaxRegistryBytes);
        if (why.missing()) {
            // No file yet: the factory registry stands until the first change.
            if (!loaded_.valid || loaded_.exists) {
                load_factory();
                loaded_ = Loaded{};
                loaded_.valid = true;
            }
        } else if (passing_failure(err)) {
            if (!loaded_.valid) load_factory();
            loaded_.valid = false;
            unread_ = true;
        } else {
            refuse(why.problem(), locked);
        }
        return;
    }
    // A registry whose link leads out of the root is not this instrument's.
    if (!opened_inside(fd, root_)) {
        ::close(fd);
        refuse(outside_root(kMaxRegistryBytes).problem(), locked);
        return;
    }
    unread_ = false;
    struct stat st {};
    ::fstat(fd, &st);
    char head[64];
    ssize_t n = ::pread(fd, head, sizeof head, 0);
    auto generation = registry_generation(std::string_view(head, n > 0 ? size_t(n) : 0));
    if (loaded_.valid && loaded_.exists && !loaded_.refused && generation &&
        *generation == loaded_.generation && st.st_dev == loaded_.dev && st.st_ino == loaded_.ino &&
        st.st_size == loaded_.size) {
        ::close(fd);
        loaded_.changed = st.st_ctim;
        confirm();
        return;
    }
    WholeFile file = read_open_file(fd, kMaxRegistryBytes);
    ::close(fd);
    if (!file) {
        refuse(file.problem(), locked);
        return;
    }
    std::string error;
    uint64_t parsed_generation = 0;
    if (auto tree = parse_registry(file.data, &parsed_generation, &error)) {
        tree_ = std::move(*tree);
        text_ = std::move(file.data);
        loaded_ =
            Loaded{true, true, st.st_dev, st.st_ino, st.st_size, st.st_ctim, parsed_generation};
        confirm();
        return;
    }
    refuse("is damaged (" + error + ")", locked);
}

void RegistryStore::refuse(const std::string& problem, bool locked) {
    if (!locked) {
        WriterLock lock(root_);
        refresh(true);  // another process may have mended it meanwhile
        return;
    }
    struct stat seen {};
    describe(registry_file(root_), seen);
    set_aside(problem, seen);
    if (!loaded_.refused) refresh(true);
}

uint32_t RegistryStore::read(const std::function<uint32_t(const RegNode&)>& f) {
    std::lock_guard guard(mutex_);
    refresh(false);
    return f(tree_);
}

uint32_t RegistryStore::write(const std::function<uint32_t(RegNode&, bool& changed)>& f) {
    bool saved = false;
    {
        std::lock_guard guard(mutex_);
        WriterLock lock(device_root());
        refresh(true);
        // A file standing unread is never saved over.
        if (unread_ || loaded_.refused) return ERROR_CANTWRITE;
        bool changed = false;
        uint32_t result = f(tree_, changed);
        if (result != ERROR_SUCCESS || !changed) return result;
        saved = save_tree(root_, tree_, loaded_.generation + 1, &text_);
        if (!saved) {
            restore();
        } else {
            struct stat st {};
            if (::stat(registry_file(root_).c_str(), &st) == 0) {
                loaded_ = Loaded{true,
                                 true,
                                 st.st_dev,
                                 st.st_ino,
                                 st.st_size,
                                 st.st_ctim,
                                 loaded_.generation + 1};
                confirm();
            } else {
                loaded_.valid = false;
            }
        }
    }
    std::function<void(bool)> observer;
    {
        std::lock_guard guard(observer_mutex_);
        observer = observer_;
    }
    if (observer) observer(saved);
    return saved ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

void RegistryStore::set_save_observer(std::function<void(bool written)> observer) {
    std::lock_guard guard(observer_mutex_);
    observer_ = std::move(observer);
}

}  // namespace plat::detail
