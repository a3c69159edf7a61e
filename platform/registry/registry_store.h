#pragma once
// Internal: the process's view of the device root's registry file. Every
// access first checks whether another process saved a newer file; every
// change is made under an advisory lock on "run/registry.lock", on the newest
// file, and saved atomically before the lock is released.
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "platform/registry/registry_tree.h"

namespace plat::detail {

class RegistryStore {
  public:
    static RegistryStore& instance();

    // Runs `f` on the current tree; returns what `f` returns.
    uint32_t read(const std::function<uint32_t(const RegNode&)>& f);
    // Runs `f` on the newest tree; when it succeeds and sets `changed`, the
    // tree is saved (ERROR_CANTWRITE when that fails; the change is then
    // dropped).
    uint32_t write(const std::function<uint32_t(RegNode&, bool& changed)>& f);

    // The factory registry of the current device root (empty when missing or
    // damaged).
    RegNode factory();

    void set_save_observer(std::function<void(bool written)> observer);

  private:
    // The file the tree was read from, as the host described it.
    struct Loaded {
        bool valid = false;
        bool exists = false;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        timespec changed{};  // status change time
        uint64_t generation = 0;
        // The file's change time lay well before a moment its content was
        // known to be this tree: a file put in its place since then shows a
        // later change time, so an unchanged description proves the tree
        // current without opening the file.
        bool settled = false;
        // The entry at the file's name could not be taken and stays there:
        // the tree is the factory registry, and nothing is saved over it.
        bool refused = false;
    };
    // Whether `st` describes the loaded file unchanged and settled.
    bool unchanged(const struct stat& st) const;
    // Notes that the loaded file's content was known current just now.
    void confirm();
    void refresh(bool locked);
    void load_factory();
    // Puts back the tree of the file as last read or saved (the factory
    // registry when there is none), dropping a change that was not saved.
    void restore();
    // Under the writer lock (taken when not `locked`): the file cannot be
    // taken as it stands, for the reason `problem` ("is damaged (...)").
    void refuse(const std::string& problem, bool locked);
    void set_aside(const std::string& problem, const struct stat& seen);
    static bool passing_failure(int err);

    std::mutex observer_mutex_;
    std::function<void(bool)> observer_;  // guarded by observer_mutex_
    std::mutex mutex_;
    std::filesystem::path root_;
    RegNode tree_;
    // The text of the file tree_ was read from or last saved as; empty when
    // tree_ is the factory registry. A change that cannot be saved is undone
    // from it, so that no change needs a copy of the tree beforehand.
    std::string text_;
    Loaded loaded_;
    // The file could not be opened for a passing reason: it is not saved
    // over until it has been read. Guarded by mutex_, as root_, tree_ and
    // loaded_ are.
    bool unread_ = false;
};

}  // namespace plat::detail
