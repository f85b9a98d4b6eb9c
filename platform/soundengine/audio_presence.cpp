/*
 * Decides whether the machine may have any audio output by reading files and environment variables
 * below a chosen root, without opening a device. ReadAudioFacts gathers four yes/no facts: a
 * listed ALSA card, an OSS device node, a sound-server socket or variable, and a driver or
 * configuration the user set. AnyAudioOutput then reports whether any of them holds. The
 * environment arrives as a lookup function, so callers can pass their own instead of getenv.
 */
#include "platform/soundengine/audio_presence.h"

#include <unistd.h>

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

namespace soundengine {

namespace {

// An empty path counts as absent rather than being handed to access().
bool Exists(const std::string& path) { return !path.empty() && access(path.c_str(), F_OK) == 0; }

std::string Env(const std::function<const char*(const char*)>& env, const char* name) {
    const char* value = env(name);
    // A null result becomes "", so an unset variable and one set to empty count the same.
    return value ? value : "";
}

// /proc/asound/cards lists one card per numbered line, or "--- no soundcards ---".
bool ListsACard(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    // A missing or unreadable file reads no lines and yields false. A line such as " 0 [PCH ]:
    // ..." counts as a card once leading spaces are skipped; "--- no soundcards ---" does not.
    while (std::getline(in, line)) {
        const size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && std::isdigit(static_cast<unsigned char>(line[first]))) return true;
    }
    return false;
}

// An OpenAL Soft configuration file that sets "drivers" to something.
bool ChoosesDrivers(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const size_t key = line.find_first_not_of(" \t");
        // Only the first 7 characters are compared, so "driversX=..." gets here too, but the '='
        // check below rejects it because 'X' follows.
        if (key == std::string::npos || line.compare(key, 7, "drivers") != 0) continue;
        const size_t equals = line.find_first_not_of(" \t", key + 7);
        if (equals == std::string::npos || line[equals] != '=') continue;
        // The value must be non-blank: "drivers = pulse" counts, while "drivers =" and
        // "drivers=\r" do not. An empty path or missing file reads nothing and yields false.
        if (line.find_first_not_of(" \t\r", equals + 1) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

AudioFacts ReadAudioFacts(const std::string& root, const std::function<const char*(const char*)>& env) {
    AudioFacts facts;
    facts.alsaCard = ListsACard(root + "/proc/asound/cards");
    facts.ossDevice = Exists(root + "/dev/dsp");

    std::string runtime = Env(env, "XDG_RUNTIME_DIR");
    // The per-user runtime folder is guessed from the user id only when XDG_RUNTIME_DIR is unset
    // or empty.
    if (runtime.empty()) runtime = root + "/run/user/" + std::to_string(getuid());
    facts.soundServer = !Env(env, "PULSE_SERVER").empty() || Exists(runtime + "/pulse/native") ||
                        Exists(runtime + "/pipewire-0") || Exists(root + "/run/pulse/native");

    const std::string home = Env(env, "HOME");
    std::string configHome = Env(env, "XDG_CONFIG_HOME");
    // Without HOME there is no config-home fallback, and the home-based entries below stay empty
    // and are never read.
    if (configHome.empty() && !home.empty()) configHome = home + "/.config";
    const std::vector<std::string> alsoftFiles = {
        root + "/etc/openal/alsoft.conf", root + "/etc/xdg/alsoft.conf",
        home.empty() ? "" : home + "/.alsoftrc", configHome.empty() ? "" : configHome + "/alsoft.conf",
        Env(env, "ALSOFT_CONF")};
    facts.userChoice = !Env(env, "ALSOFT_DRIVERS").empty() || Exists(root + "/etc/asound.conf") ||
                       (!home.empty() && Exists(home + "/.asoundrc"));
    // The || stops reading further files once any earlier source has already set userChoice.
    for (const std::string& file : alsoftFiles) facts.userChoice = facts.userChoice || ChoosesDrivers(file);
    return facts;
}

bool AnyAudioOutput(const AudioFacts& facts) {
    return facts.alsaCard || facts.ossDevice || facts.soundServer || facts.userChoice;
}

}  // namespace soundengine
