// The text bank format: what a good bank yields, and a table of broken banks
// that must each fail with a line number and a reason.
#include "platform/soundengine/bank_format.h"

#include <gtest/gtest.h>

#include <string>

using soundengine::Bank;
using soundengine::BankAction;
using soundengine::HashName;
using soundengine::ParseBank;

namespace {

// Hands the parser the pointer and byte count, not a C string, so text with embedded NUL bytes
// (the binary case below, built with an explicit length of 12) reaches it whole.
bool Parse(const std::string& text, Bank& bank, std::string& error) {
    return ParseBank(text.data(), text.size(), bank, error);
}

}  // namespace

// Pins exact hash values: a bank's numeric identifiers and its names must agree on them, as the
// first event below, numbered 1801198963 and named BGM_YURUMU, relies on.
TEST(BankNames, HashIsLowerCasedFnv1) {
    // The game's three music events are the hashes of their names, whatever the case.
    EXPECT_EQ(HashName("BGM_YURUMU"), 1801198963u);
    EXPECT_EQ(HashName("bgm_yurumu2"), 1963088955u);
    EXPECT_EQ(HashName("BGM_RESULT"), 4239768699u);
    EXPECT_EQ(HashName(""), 2166136261u);
}

TEST(BankFormat, ReadsEventsActionsAndOptions) {
    // One text covering the tolerated forms: a byte-order mark before the header, CRLF and bare LF
    // endings, blank lines, comments after words, tab or space indents, a quoted path holding a
    // space and a '#', a signed volume, and events given by number and name, by name only, and by
    // number only.
    const std::string text =
        "\xEF\xBB\xBF"
        "drivegame-soundbank 1   # header\r\n"
        "bank main\r\n"
        "master-volume -3.5\n"
        "\n"
        "event 1801198963 BGM_YURUMU\n"
        "    play title.ogg loop volume -2   # comment after words\n"
        "end\n"
        "event Play_Blip\n"
        "\tplay \"sub folder/blip #1.wav\" volume +1.5\n"
        "    stop BGM_YURUMU\n"
        "    stop 42\n"
        "    stop other_name\n"
        "    stop-all\n"
        "end\n"
        "event 7\n"
        "end\n";
    Bank bank;
    std::string error;
    // ASSERT rather than EXPECT, so the indexing below never runs after a failed parse; the
    // parser's message is printed on failure.
    ASSERT_TRUE(Parse(text, bank, error)) << error;
    EXPECT_EQ(std::string(bank.name.c_str()), "main");
    EXPECT_TRUE(bank.hasMasterVolume);
    EXPECT_FLOAT_EQ(bank.masterVolumeDb, -3.5f);
    ASSERT_EQ(bank.events.size(), 3u);

    const auto& title = bank.events[0];
    EXPECT_EQ(title.id, 1801198963u);
    EXPECT_EQ(std::string(title.name.c_str()), "BGM_YURUMU");
    ASSERT_EQ(title.actions.size(), 1u);
    EXPECT_EQ(title.actions[0].kind, BankAction::Play);
    // The action holds a media value that the bank's FileName turns back into the path as written.
    EXPECT_EQ(bank.FileName(title.actions[0].media), "title.ogg");
    EXPECT_TRUE(title.actions[0].loop);
    EXPECT_FLOAT_EQ(title.actions[0].volumeDb, -2.0f);

    const auto& blip = bank.events[1];
    EXPECT_EQ(blip.id, HashName("Play_Blip"));
    EXPECT_EQ(std::string(blip.name.c_str()), "Play_Blip");
    ASSERT_EQ(blip.actions.size(), 5u);
    EXPECT_EQ(bank.FileName(blip.actions[0].media), "sub folder/blip #1.wav");
    EXPECT_FALSE(blip.actions[0].loop);
    EXPECT_FLOAT_EQ(blip.actions[0].volumeDb, 1.5f);
    // Stop targets come three ways: a name this bank defines takes that event's identifier, a
    // number is used as it stands, and any other name becomes its hash.
    EXPECT_EQ(blip.actions[1].kind, BankAction::Stop);
    EXPECT_EQ(blip.actions[1].target, 1801198963u);  // by the name this bank gives it
    EXPECT_EQ(blip.actions[2].target, 42u);
    EXPECT_EQ(blip.actions[3].target, HashName("other_name"));  // not in this bank: its hash
    EXPECT_EQ(blip.actions[4].kind, BankAction::StopAll);

    // An event given only by number has an empty name, and an event with no actions between event
    // and end is accepted.
    EXPECT_EQ(bank.events[2].id, 7u);
    EXPECT_TRUE(bank.events[2].name.empty());
    EXPECT_TRUE(bank.events[2].actions.empty());
}

TEST(BankFormat, AudioPathsMayBeWrittenTheWindowsWay) {
    Bank bank;
    std::string error;
    // A backslash is an ordinary character here, not an escape, and the path keeps its case.
    ASSERT_TRUE(Parse("drivegame-soundbank 1\nevent 5\nplay Music\\Title.OGG\nend\n", bank, error)) << error;
    // Kept as written: the file layer reads the name as Windows does.
    EXPECT_EQ(bank.FileName(bank.events[0].actions[0].media), "Music\\Title.OGG");
}

TEST(BankFormat, AliasNameNeedNotHashToTheIdentifier) {
    Bank bank;
    std::string error;
    // The identifier 12 is kept even though the name's hash differs; the name only labels the
    // event.
    ASSERT_TRUE(Parse("drivegame-soundbank 1\nevent 12 title_music\nplay a.wav\nend\n", bank, error))
        << error;
    EXPECT_EQ(bank.events[0].id, 12u);
    EXPECT_EQ(std::string(bank.events[0].name.c_str()), "title_music");
}

// One broken bank; label becomes the instantiated test's name and text is what the parser is
// given.
struct BadBank {
    const char* label;
    std::string text;
    const char* expected;  // start of the error message
};

class BankFormatErrors : public ::testing::TestWithParam<BadBank> {};

TEST_P(BankFormatErrors, FailsWithLineAndReason) {
    Bank bank;
    std::string error;
    EXPECT_FALSE(Parse(GetParam().text, bank, error));
    // rfind from position 0 can only match at 0, so this is a starts-with test; a message without
    // the prefix yields npos and fails.
    EXPECT_EQ(error.rfind(GetParam().expected, 0), 0u) << "got: " << error;
    // A failed parse leaves the bank empty even when events were read before the error, as in
    // duplicate_id, whose first event 5 parsed cleanly.
    EXPECT_TRUE(bank.events.empty());
    EXPECT_TRUE(bank.name.empty());
}

const std::string H = "drivegame-soundbank 1\n";

INSTANTIATE_TEST_SUITE_P(
    Table, BankFormatErrors,
    ::testing::Values(
        BadBank{"empty", "", "line 0: empty bank"},
        BadBank{"comments_only", "# nothing\n\n", "line 2: empty bank"},
        BadBank{"no_header", "event 1\nend\n", "line 1: not a sound bank"},
        BadBank{"binary", std::string("RIFF\0\0\0\0WAVE", 12), "line 1: NUL byte"},
        BadBank{"wrong_version", "drivegame-soundbank 2\n", "line 1: unsupported bank format version '2'"},
        BadBank{"unknown_keyword", H + "sound 1\n", "line 2: unknown keyword 'sound'"},
        BadBank{"unclosed_event", H + "event 5\nplay a.wav\n", "line 3: event 5 is not closed"},
        BadBank{"nested_event", H + "event 5\nevent 6\n", "line 3: 'event' inside event 5"},
        BadBank{"end_without_event", H + "end\n", "line 2: 'end' without 'event'"},
        BadBank{"play_outside_event", H + "play a.wav\n", "line 2: 'play' outside an event"},
        BadBank{"id_zero", H + "event 0\nend\n", "line 2: identifier 0 is reserved"},
        BadBank{"id_too_big", H + "event 4294967296\nend\n", "line 2: identifier '4294967296' does not fit"},
        BadBank{"id_many_digits", H + "event 000000000001\nend\n", "line 2: identifier"},
        BadBank{"id_negative", H + "event -5\nend\n", "line 2: bad identifier '-5'"},
        BadBank{"name_with_dot", H + "event a.b\nend\n", "line 2: bad identifier 'a.b'"},
        BadBank{"duplicate_id", H + "event 5\nend\nevent 5\nend\n", "line 4: event 5 is defined twice"},
        BadBank{"duplicate_name", H + "event 5 A\nend\nevent 6 a\nend\n",
                "line 4: event name 'a' is used twice"},
        BadBank{"name_after_name", H + "event abc def\nend\n", "line 2: an event given by name"},
        BadBank{"play_no_file", H + "event 5\nplay\nend\n", "line 3: expected 'play <file>"},
        BadBank{"play_absolute", H + "event 5\nplay /etc/passwd\nend\n",
                "line 3: audio file '/etc/passwd' must be"},
        BadBank{"play_climbs", H + "event 5\nplay a/../../x.wav\nend\n",
                "line 3: audio file 'a/../../x.wav' must stay"},
        BadBank{"play_backslash_absolute", H + "event 5\nplay \\x.wav\nend\n",
                "line 3: audio file '\\x.wav' must be"},
        BadBank{"play_backslash_climbs", H + "event 5\nplay a\\..\\..\\x.wav\nend\n",
                "line 3: audio file 'a\\..\\..\\x.wav' must stay"},
        BadBank{"play_double_loop", H + "event 5\nplay a.wav loop loop\nend\n", "line 3: unexpected 'loop'"},
        BadBank{"volume_missing", H + "event 5\nplay a.wav volume\nend\n", "line 3: 'volume' needs a value"},
        BadBank{"volume_text", H + "event 5\nplay a.wav volume loud\nend\n", "line 3: bad volume 'loud'"},
        BadBank{"volume_nan", H + "event 5\nplay a.wav volume nan\nend\n", "line 3: bad volume 'nan'"},
        BadBank{"volume_range", H + "event 5\nplay a.wav volume 200\nend\n",
                "line 3: volume '200' is outside"},
        BadBank{"master_twice", H + "master-volume 0\nmaster-volume 0\n",
                "line 3: master-volume given twice"},
        BadBank{"master_in_event", H + "event 5\nmaster-volume 0\nend\n",
                "line 3: 'master-volume' inside event 5"},
        BadBank{"bank_named_twice", H + "bank a\nbank b\n", "line 3: the bank is named twice"},
        BadBank{"stop_two_targets", H + "event 5\nstop 1 2\nend\n", "line 3: expected 'stop <event"},
        BadBank{"unterminated_quote", H + "event 5\nplay \"a.wav\nend\n", "line 3: unterminated quoted text"},
        BadBank{"empty_quote", H + "event 5\nplay \"\"\nend\n", "line 3: empty quoted text"},
        BadBank{"stray_quote", H + "event 5\nplay a\"b.wav\nend\n", "line 3: stray"},
        BadBank{"control_char", H + "event 5\x01\nend\n", "line 2: control character"},
        BadBank{"long_word", H + "event 5\nplay " + std::string(256, 'a') + "\nend\n", "line 3: word longer"},
        BadBank{"long_line", H + std::string(1020, ' ') + "# " + std::string(10, 'x') + "\n",
                "line 2: line longer"},
        BadBank{"too_many_words", H + "event 5\nplay a.wav loop volume 1 a b c d\nend\n",
                "line 3: too many words"},
        BadBank{"too_many_actions",
                H + "event 5\n" +
                    [] {
                        std::string s;
                        for (int i = 0; i < 17; ++i) s += "stop-all\n";
                        return s;
                    }() +
                    "end\n",
                "line 19: more than 16 actions"},
        BadBank{"too_many_events",
                H +
                    [] {
                        std::string s;
                        for (int i = 1; i <= 4097; ++i) s += "event " + std::to_string(i) + "\nend\n";
                        return s;
                    }(),
                "line 8194: more than 4096 events"}),
    [](const ::testing::TestParamInfo<BadBank>& info) { return std::string(info.param.label); });

TEST(BankFormat, RefusesMoreThanOneMebibyte) {
    std::string text = H + std::string(1024 * 1024, '\n');
    Bank bank;
    std::string error;
    EXPECT_FALSE(Parse(text, bank, error));
    EXPECT_EQ(error, "line 0: bank is larger than 1 MiB");
}
