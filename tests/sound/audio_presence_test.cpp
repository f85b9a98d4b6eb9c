// Telling a machine without any audio output from one whose device may
// fail: the facts read from a made-up system tree and environment.
#include "platform/soundengine/audio_presence.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "sound_fixtures.h"

namespace {

// One machine: files written below a scratch root, environment overrides, and the four facts
// ReadAudioFacts is expected to find.
struct PresenceCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // path below the root, contents
    std::map<std::string, std::string> env;                  // "$ROOT" stands for the root
    bool card, oss, server, choice;
};
// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const PresenceCase& c, std::ostream* os) { *os << c.name; }

class AudioPresenceTest : public ::testing::TestWithParam<PresenceCase> {};

TEST_P(AudioPresenceTest, FactsAndVerdict) {
    const PresenceCase& c = GetParam();
    soundfixture::ScratchDir root;
    // Makes the home folder exist even for cases that put nothing in it.
    root.Write("home/.keep", "");
    for (const auto& [path, text] : c.files) root.Write(path, text);
    // HOME and XDG_RUNTIME_DIR point into the scratch root, so user-level lookups land in the
    // made-up tree. A case may override them, as SystemPulse does.
    std::map<std::string, std::string> env = {{"HOME", root.Path() + "/home"},
                                              {"XDG_RUNTIME_DIR", root.Path() + "/run/user/1000"}};
    // The pair is copied by value, so replacing "$ROOT" leaves kCases untouched. For example,
    // "$ROOT/cfg/my.conf" becomes the root path followed by "/cfg/my.conf"; the 5 is the length of
    // "$ROOT".
    for (auto [name, value] : c.env) {
        if (value.rfind("$ROOT", 0) == 0) value = root.Path() + value.substr(5);
        env[name] = value;
    }
    // The lookup acts like getenv and gives null for unset names. Its pointers stay valid because
    // env outlives the call.
    const soundengine::AudioFacts facts = soundengine::ReadAudioFacts(root.Path(), [&](const char* name) {
        auto it = env.find(name);
        return it == env.end() ? static_cast<const char*>(nullptr) : it->second.c_str();
    });
    EXPECT_EQ(facts.alsaCard, c.card);
    EXPECT_EQ(facts.ossDevice, c.oss);
    EXPECT_EQ(facts.soundServer, c.server);
    EXPECT_EQ(facts.userChoice, c.choice);
    // The verdict is true when any one of the four facts holds.
    EXPECT_EQ(soundengine::AnyAudioOutput(facts), c.card || c.oss || c.server || c.choice);
}

// A cards file that lists no card counts as no ALSA card.
const char kNoCards[] = "--- no soundcards ---\n";
const char kOneCard[] =
    " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
    "                      HDA Intel PCH at 0xf7f10000 irq 32\n";
// Debian's own alsoft.conf: every setting commented out or empty.
const char kQuietAlsoft[] = "[general]\n#drivers = pulse,alsa\ndrivers =\n";

// A present asound.conf counts as a user choice even when it is empty. An alsoft.conf whose
// drivers setting is commented out or empty does not count, while ALSOFT_DRIVERS set to "null"
// still does.
const PresenceCase kCases[] = {
    {"Nothing", {}, {}, false, false, false, false},
    {"NoSoundcardsLine", {{"proc/asound/cards", kNoCards}}, {}, false, false, false, false},
    {"DefaultAlsoftConf", {{"etc/openal/alsoft.conf", kQuietAlsoft}}, {}, false, false, false, false},
    {"AlsaCard", {{"proc/asound/cards", kOneCard}}, {}, true, false, false, false},
    {"OssDevice", {{"dev/dsp", ""}}, {}, false, true, false, false},
    {"PulseSocket", {{"run/user/1000/pulse/native", ""}}, {}, false, false, true, false},
    {"PipeWireSocket", {{"run/user/1000/pipewire-0", ""}}, {}, false, false, true, false},
    {"SystemPulse",
     {{"run/pulse/native", ""}},
     {{"XDG_RUNTIME_DIR", "$ROOT/elsewhere"}},
     false,
     false,
     true,
     false},
    {"PulseServerNamed", {}, {{"PULSE_SERVER", "tcp:speakers.local"}}, false, false, true, false},
    {"AlsoftDriversChosen", {}, {{"ALSOFT_DRIVERS", "null"}}, false, false, false, true},
    {"AlsoftConfChoosesDrivers",
     {{"home/.config/alsoft.conf", "[general]\n  drivers = wave\n"}},
     {},
     false,
     false,
     false,
     true},
    {"AlsoftConfNamedByEnv",
     {{"cfg/my.conf", "drivers=pulse\n"}},
     {{"ALSOFT_CONF", "$ROOT/cfg/my.conf"}},
     false,
     false,
     false,
     true},
    {"UserAsoundrc", {{"home/.asoundrc", "pcm.!default bluealsa\n"}}, {}, false, false, false, true},
    {"SystemAsoundConf", {{"etc/asound.conf", ""}}, {}, false, false, false, true},
};
// Each test is named after its case, so case names must be unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Machines, AudioPresenceTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
