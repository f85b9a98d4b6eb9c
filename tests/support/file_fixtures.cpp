/*
 * Provides scratch folders for file-opening tests and a watchdog for openers handed a FIFO. WorkIn
 * makes a temporary folder and enters it, Write and MakeFifo fill it by relative path, and its
 * destructor returns to the previous directory and deletes the folder. ReturnsWithoutAWriter runs
 * an opener on its own thread and releases it if it blocks.
 */
#include "support/file_fixtures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <stdexcept>
#include <thread>

namespace filefixture {

WorkIn::WorkIn() {
    std::string pattern = (std::filesystem::temp_directory_path() / "drivegame-files-XXXXXX").string();
    // A failed mkdtemp throws before the directory changes, so no test goes on in the old working
    // directory.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
    m_previous = std::filesystem::current_path().string();
    std::filesystem::current_path(m_path);
}

WorkIn::~WorkIn() {
    std::error_code ignored;
    // Errors are ignored because a destructor must not throw; the folder is still removed if the
    // old directory is gone.
    std::filesystem::current_path(m_previous, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

void WorkIn::Write(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path path = std::filesystem::path(m_path) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void WorkIn::MakeFifo(const std::string& relative) const {
    const std::filesystem::path path = std::filesystem::path(m_path) / relative;
    std::filesystem::create_directories(path.parent_path());
    if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
}

bool ReturnsWithoutAWriter(const std::string& fifo, const std::function<void()>& open) {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread opener([&] {
        open();
        done.set_value();
    });
    // The answer is fixed here, after five seconds, before any writer has touched the FIFO.
    const bool byItself = finished.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // A writer that comes and goes releases a reader blocked in open(), and its reads then end.
    while (finished.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        // O_NONBLOCK keeps this open from blocking; with no reader yet it fails, and the loop
        // tries again every 20 ms.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) close(writer);
    }
    // The opener captures locals by reference, so it must be joined before they go out of scope.
    opener.join();
    return byItself;
}

}  // namespace filefixture
