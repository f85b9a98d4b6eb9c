// Helpers for tests of how data files are opened: a scratch folder to work
// in, and a guard for openers handed a FIFO.
#pragma once

#include <functional>
#include <string>

namespace filefixture {

// A fresh folder under the system's temporary folder, made the working
// directory (game names are relative to it); the previous working directory
// comes back and the folder is removed on destruction.
class WorkIn {
public:
    WorkIn();
    ~WorkIn();
    const std::string& Path() const { return m_path; }
    // Writes a file (parent folders made), relative to the folder.
    void Write(const std::string& relative, const std::string& bytes) const;
    // Makes a FIFO, relative to the folder.
    void MakeFifo(const std::string& relative) const;

private:
    std::string m_path;
    std::string m_previous;
};

// Runs `open`, which is handed a FIFO that no one writes to. True when it
// returns by itself within a few seconds. If it is still waiting then, a
// writer opens the FIFO and goes, which lets the opener return, and the
// result is false: a test fails instead of hanging.
bool ReturnsWithoutAWriter(const std::string& fifo, const std::function<void()>& open);

}  // namespace filefixture
