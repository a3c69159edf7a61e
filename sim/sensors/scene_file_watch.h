#pragma once
// Waits for the scene file to change while the instrument runs: the host
// tells of each write, rename or removal at its name (inotify), so an idle
// instrument does not wake to look at an unchanged file. Where the host
// cannot tell (no inotify, or its watches used up), the file is looked at
// every `kLookMs` instead.
#include <atomic>
#include <cstdint>
#include <filesystem>

namespace sim {

class SceneFileWatch {
  public:
    explicit SceneFileWatch(const std::filesystem::path& file);
    ~SceneFileWatch();
    SceneFileWatch(const SceneFileWatch&) = delete;
    SceneFileWatch& operator=(const SceneFileWatch&) = delete;

    // Blocks until the file may have changed (true) or `stop` was called
    // (false). A true may come without a change: the caller compares.
    bool wait();
    // Ends every present and later `wait` (any thread).
    void stop();
    // Whether the host tells of changes (else the file is looked at).
    bool told() const { return inotify_fd_ >= 0; }

    // How often the file is looked at where the host does not tell.
    static constexpr int kLookMs = 200;

  private:
    // Watches whatever the name leads to now (a file replaced by a rename
    // is a new one to watch).
    void watch_file();
    // Reads the pending events; true when one concerns the file.
    bool drain();

    std::filesystem::path file_;
    int inotify_fd_ = -1;
    int folder_watch_ = -1;
    int stop_fd_ = -1;  // an eventfd that stop() sets
    std::atomic<bool> stopped_{false};
};

}  // namespace sim
