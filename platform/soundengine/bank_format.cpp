/*
 * Parses a line-based text sound bank into a Bank. The text starts with the header
 * "drivegame-soundbank 1", optionally names the bank and sets a master volume, and groups play,
 * stop and stop-all actions into event ... end blocks. Parser::Run splits the text into lines,
 * checks their bytes, tokenizes them and dispatches on the first word. Ordered maps catch
 * duplicate ids, names (compared without letter case) and file spellings. Once every line is read,
 * stops given by name are resolved to event ids, then Bank::Index builds the sorted tables that
 * Find and FindName search. Any failure leaves the Bank empty.
 */
#include "platform/soundengine/bank_format.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <string_view>

namespace soundengine {

// Hashes byte by byte, multiplying and then XOR-ing in the byte, after folding A-Z to lower case.
// Names that differ only in case therefore hash alike, matching CompareNoCase. Empty text returns
// the starting value.
AkUInt32 HashName(const char* text, size_t length) {
    AkUInt32 hash = 2166136261u;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = (unsigned char)text[i];
        if (c >= 'A' && c <= 'Z') c = (unsigned char)(c - 'A' + 'a');
        hash *= 16777619u;
        hash ^= c;
    }
    return hash;
}

namespace {

// Caps the words on one line; Tokenize refuses a ninth word, but words inside a trailing comment
// are not counted.
constexpr size_t kMaxTokens = 8;

// The tokens are views into the line's text and are valid only while that text lives.
struct Line {
    std::string_view tokens[kMaxTokens];
    size_t count = 0;
};

// Cuts the word to 64 bytes and adds "..." so errors stay short. A 70-byte word shows its first 64
// bytes followed by "...".
std::string Quote(std::string_view s) {
    std::string out = "'";
    out.append(s.substr(0, 64));
    if (s.size() > 64) out += "...";
    out += "'";
    return out;
}

// Splits one line into words; text in double quotes is one word; '#' outside
// quotes starts a comment.
bool Tokenize(std::string_view text, Line& line, std::string& error) {
    // Appends to `line` without resetting count, so each call needs a fresh Line. Example: play
    // "my file.wav" loop # x gives the three words play, my file.wav and loop.
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        if (c == '#') break;
        if (line.count == kMaxTokens) {
            error = "too many words on one line";
            return false;
        }
        std::string_view token;
        if (c == '"') {
            // Quoted text ends at the next '"', so it may hold spaces and '#', and it cannot
            // contain a '"' itself.
            size_t close = text.find('"', i + 1);
            if (close == std::string_view::npos) {
                error = "unterminated quoted text";
                return false;
            }
            token = text.substr(i + 1, close - i - 1);
            if (token.empty()) {
                error = "empty quoted text";
                return false;
            }
            i = close + 1;
            // A closing quote must be followed by a blank, a '#' or the line's end, so "a"b is
            // refused.
            if (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '#') {
                error = "quoted text must be followed by a space";
                return false;
            }
        } else {
            size_t end = i;
            // An unquoted word ends at a blank or at '#', so a#b gives the word a followed by a
            // comment.
            while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '#') {
                if (text[end] == '"') {
                    error = "stray '\"' inside a word";
                    return false;
                }
                ++end;
            }
            token = text.substr(i, end - i);
            i = end;
        }
        // For quoted text the limit applies to the bytes between the quotes.
        if (token.size() > kMaxBankTokenBytes) {
            error = "word longer than 255 bytes";
            return false;
        }
        line.tokens[line.count++] = token;
    }
    return true;
}

bool IsName(std::string_view s) {
    // The first character must be a letter or '_': "_1" and "Boom2" pass, "1a" fails. The error
    // messages state the length limit as 64.
    if (s.empty() || s.size() > kMaxBankNameBytes) return false;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!letter(s[0])) return false;
    for (char c : s)
        if (!letter(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

bool IsDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Counts every CompareNoCase and CompareFiles call, including those made by lookups and by Index's
// sort. Being atomic, it can be added to by concurrent parses without a data race.
std::atomic<uint64_t> g_nameComparisons{0};

// Folds ASCII only; bytes of 0x80 and above are left as they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

// Orders names as the engine compares them: letter case aside.
int CompareNoCase(std::string_view a, std::string_view b) {
    ++g_nameComparisons;
    // Compares lowercased bytes as unsigned values. When one name is a prefix of the other, the
    // shorter sorts first: "ab" < "ABC", and "Zeta" > "alpha".
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = (unsigned char)Lower(a[i]), y = (unsigned char)Lower(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    // The size test runs first, so names of different lengths are never compared character by
    // character.
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

// The characters of a bank-relative path as they name a file: letter case
// aside, '/' and '\' alike, "." parts (which name nothing) left out. The
// parser has refused ".." and empty parts.
class FileChars {
public:
    explicit FileChars(std::string_view path) : m_path(path) {}
    // The next character, or -1 at the end.
    int Next() {
        // Separators are never returned directly. Each one only marks a pending '/', which is
        // emitted just before the next real character. Runs of separators therefore collapse into
        // one, and trailing ones add nothing.
        while (m_pos < m_path.size()) {
            const char c = m_path[m_pos];
            if (c == '/' || c == '\\') {
                ++m_pos;
                m_partStart = true;
                // m_any stays false until a character has been returned, so separators before the
                // first character produce no '/'.
                m_separator = m_any;
                continue;
            }
            // A part consisting only of "." is skipped. Tracing "a/./B.wav" gives a, '/', b, '.',
            // w, a, v, the same sequence as "A\b.WAV". "a/." reads the same as "a".
            if (m_partStart && c == '.' &&
                (m_pos + 1 == m_path.size() || m_path[m_pos + 1] == '/' || m_path[m_pos + 1] == '\\')) {
                ++m_pos;
                continue;
            }
            if (m_separator) {
                m_separator = false;
                return '/';
            }
            ++m_pos;
            m_partStart = false;
            m_any = true;
            return (unsigned char)Lower(c);
        }
        return -1;
    }

private:
    std::string_view m_path;
    size_t m_pos = 0;
    // m_partStart begins true so that a leading "." part, as in "./x", is recognised and skipped.
    bool m_partStart = true, m_separator = false, m_any = false;
};

// Orders spellings of files so that those of one file, as Windows reads
// names, are equal.
int CompareFiles(std::string_view a, std::string_view b) {
    ++g_nameComparisons;
    FileChars ca(a), cb(b);
    // The end of a path (-1) sorts before any character, so a spelling that is a prefix of another
    // sorts first. The result is 0 only when both paths end together.
    for (;;) {
        const int x = ca.Next(), y = cb.Next();
        if (x != y) return x < y ? -1 : 1;
        if (x < 0) return 0;
    }
}

// Lookups are ordered, not hashed: names that hash alike, which a bank can
// be written to hold, cost no more to find than any others.
struct NameOrder {
    bool operator()(std::string_view a, std::string_view b) const { return CompareNoCase(a, b) < 0; }
};
// Used by the media map, so spellings that name one file share a single media entry.
struct FileOrder {
    bool operator()(std::string_view a, std::string_view b) const { return CompareFiles(a, b) < 0; }
};

// A decimal identifier 1..4294967295, or a name (whose identifier is its hash).
bool ParseIdOrName(std::string_view s, AkUniqueID& id, bool& isName, std::string& error) {
    // Digits are tried first, and IsName refuses a leading digit, so "123" is always an identifier
    // and never a name.
    if (IsDigits(s)) {
        uint64_t value = 0;
        // The length test refuses more than 10 digits even when leading zeros keep the value
        // small, as in "00000000001". "4294967296" parses but exceeds the 32-bit range.
        if (s.size() > 10 || std::from_chars(s.data(), s.data() + s.size(), value).ec != std::errc() ||
            value > 0xFFFFFFFFull) {
            error = "identifier " + Quote(s) + " does not fit in 32 bits";
            return false;
        }
        if (value == 0) {
            error = "identifier 0 is reserved";
            return false;
        }
        id = (AkUniqueID)value;
        isName = false;
        return true;
    }
    if (IsName(s)) {
        // An event written by name gets its name's hash as identifier, so "event boom" and "event
        // <that hash in decimal>" collide as the same id.
        id = HashName(s.data(), s.size());
        isName = true;
        return true;
    }
    error = "bad identifier " + Quote(s) +
            ": expected a number 1..4294967295 or a name of letters, digits and '_' (at most 64)";
    return false;
}

bool ParseVolume(std::string_view s, float& db, std::string& error) {
    const char* begin = s.data();
    const char* end = s.data() + s.size();
    // The '+' is skipped by hand because from_chars does not accept a leading plus. A lone "+"
    // leaves nothing to parse and is refused.
    if (begin != end && *begin == '+') ++begin;
    float value = 0.0f;
    // Fixed format accepts no exponent: in "1e3", parsing stops at 'e', ptr falls short of end,
    // and the value is refused. NaN and infinity are refused as well.
    auto result = std::from_chars(begin, end, value, std::chars_format::fixed);
    if (begin == end || result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) {
        error = "bad volume " + Quote(s) + ": expected decibels such as -6 or 1.5";
        return false;
    }
    // The bounds come from the header; the message states them as -96..24 dB.
    if (value < kMinVolumeDb || value > kMaxVolumeDb) {
        error = "volume " + Quote(s) + " is outside -96..24 dB";
        return false;
    }
    db = value;
    return true;
}

// A path below the bank folder: relative, no "..". Folders are separated by
// '/' or, as Windows names are written, by '\'.
bool IsBankRelativePath(std::string_view s, std::string& error) {
    // Any ':' is refused, which rules out drive-letter paths such as "C:x".
    if (s.empty() || s[0] == '/' || s[0] == '\\' || s.find(':') != std::string_view::npos) {
        error = "audio file " + Quote(s) + " must be a relative path";
        return false;
    }
    size_t start = 0;
    // The <= lets a trailing separator produce an empty last part, so "a/" is refused, as is
    // "a//b". Single "." parts pass here and are later skipped by FileChars.
    while (start <= s.size()) {
        size_t slash = s.find_first_of("/\\", start);
        std::string_view part = s.substr(start, slash == std::string_view::npos ? s.npos : slash - start);
        if (part.empty() || part == "..") {
            error = "audio file " + Quote(s) + " must stay inside the bank folder";
            return false;
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

// Holds indices rather than pointers, because the event and action vectors may grow after the stop
// is recorded. targetName views the input text, which must outlive Run.
struct PendingStop {
    size_t event;
    size_t action;
    std::string_view targetName;  // resolved against the bank's names at the end
};

class Parser {
public:
    // Fills the Bank through a reference; ParseBank has already reset that Bank.
    Parser(Bank& bank) : m_bank(bank) {}

    bool Run(const char* data, size_t size, std::string& error) {
        std::string_view text(data, size);
        if (text.size() > kMaxBankBytes) return Fail(0, "bank is larger than 1 MiB", error);
        // These three bytes are dropped only at the very start, so the header check sees the first
        // keyword.
        if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        size_t lineNumber = 0;
        size_t pos = 0;
        while (pos < text.size()) {
            ++lineNumber;
            size_t newline = text.find('\n', pos);
            std::string_view raw =
                text.substr(pos, newline == std::string_view::npos ? text.npos : newline - pos);
            // A last line without '\n' is still read, while a final '\n' does not add an extra
            // empty line.
            pos = newline == std::string_view::npos ? text.size() : newline + 1;
            // Lines ending in "\r\n" lose the '\r' here; any other '\r' is later refused by
            // CheckBytes.
            if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
            std::string reason;
            if (!CheckBytes(raw, reason) || !Directive(raw, reason)) return Fail(lineNumber, reason, error);
        }
        std::string reason;
        // This also fires for input holding only blank or comment lines, reporting the number of
        // lines read (0 for empty input).
        if (!m_sawHeader) return Fail(lineNumber, "empty bank: expected 'drivegame-soundbank 1'", error);
        if (m_inEvent) {
            return Fail(lineNumber,
                        "event " + std::to_string(m_bank.events.back().id) + " is not closed by 'end'",
                        error);
        }
        // Stops are resolved only after every event has been read, so a stop may name an event
        // defined later in the bank.
        ResolveStops();
        m_bank.Index();
        return true;
    }

private:
    bool Fail(size_t line, const std::string& reason, std::string& error) {
        error = "line " + std::to_string(line) + ": " + reason;
        // Discards everything built so far, so a failed parse never leaves a partial bank behind.
        m_bank = Bank();
        return false;
    }

    static bool CheckBytes(std::string_view raw, std::string& reason) {
        if (raw.size() > kMaxBankLineBytes) {
            reason = "line longer than 1024 bytes";
            return false;
        }
        for (char c : raw) {
            unsigned char u = (unsigned char)c;
            // Tab is the only control character allowed. Bytes of 0x80 and above pass, so names in
            // UTF-8 survive inside quoted file paths.
            if ((u < 0x20 && c != '\t') || u == 0x7F) {
                reason = u == 0 ? "NUL byte (not a text file?)" : "control character in text";
                return false;
            }
        }
        return true;
    }

    bool Directive(std::string_view raw, std::string& reason) {
        Line line;
        if (!Tokenize(raw, line, reason)) return false;
        // Blank and comment-only lines are skipped, even before the header.
        if (line.count == 0) return true;
        std::string_view word = line.tokens[0];
        if (!m_sawHeader) {
            if (word != "drivegame-soundbank") {
                reason = "not a sound bank: expected 'drivegame-soundbank 1' first";
                return false;
            }
            // The header must be exactly two words, the second being "1".
            if (line.count != 2 || line.tokens[1] != "1") {
                // Appended piece by piece: GCC 12 warns (-Wrestrict) wrongly
                // about the copy inside `" " + std::string` once it is inlined.
                reason = "unsupported bank format version";
                if (line.count > 1) {
                    reason += ' ';
                    reason += Quote(line.tokens[1]);
                }
                reason += " (expected 1)";
                return false;
            }
            m_sawHeader = true;
            return true;
        }
        if (word == "bank") return BankName(line, reason);
        if (word == "master-volume") return MasterVolume(line, reason);
        if (word == "event") return EventStart(line, reason);
        if (word == "end") return EventEnd(line, reason);
        if (word == "play") return Play(line, reason);
        if (word == "stop") return Stop(line, reason);
        if (word == "stop-all") return StopAll(line, reason);
        reason = "unknown keyword " + Quote(word);
        return false;
    }

    // bank, master-volume and event are accepted only between event blocks.
    bool OutsideEvent(std::string_view word, std::string& reason) {
        if (!m_inEvent) return true;
        reason =
            Quote(word) + " inside event " + std::to_string(m_bank.events.back().id) + " (missing 'end'?)";
        return false;
    }

    bool InsideEvent(std::string_view word, std::string& reason) {
        if (m_inEvent) {
            // The cap is checked before an action is appended; the message gives it as 16.
            if (m_bank.events.back().actions.size() >= kMaxBankActions) {
                reason = "more than 16 actions in one event";
                return false;
            }
            return true;
        }
        reason = Quote(word) + " outside an event";
        return false;
    }

    bool BankName(const Line& line, std::string& reason) {
        if (!OutsideEvent("bank", reason)) return false;
        if (line.count != 2 || !IsName(line.tokens[1])) {
            reason = "expected 'bank <name>' with a name of letters, digits and '_'";
            return false;
        }
        // An empty name means "not yet named"; IsName never accepts an empty name, so this check
        // cannot misfire.
        if (!m_bank.name.empty()) {
            reason = "the bank is named twice";
            return false;
        }
        m_bank.name.assign(line.tokens[1].data(), line.tokens[1].size());
        return true;
    }

    bool MasterVolume(const Line& line, std::string& reason) {
        if (!OutsideEvent("master-volume", reason)) return false;
        if (line.count != 2) {
            reason = "expected 'master-volume <dB>'";
            return false;
        }
        if (m_bank.hasMasterVolume) {
            reason = "master-volume given twice";
            return false;
        }
        if (!ParseVolume(line.tokens[1], m_bank.masterVolumeDb, reason)) return false;
        m_bank.hasMasterVolume = true;
        return true;
    }

    bool EventStart(const Line& line, std::string& reason) {
        if (!OutsideEvent("event", reason)) return false;
        // Three forms are accepted: "event 12", "event 12 boom" and "event boom", where the last
        // takes HashName("boom") as its id.
        if (line.count < 2 || line.count > 3) {
            reason = "expected 'event <id> [<name>]' or 'event <name>'";
            return false;
        }
        if (m_bank.events.size() >= kMaxBankEvents) {
            reason = "more than 4096 events in one bank";
            return false;
        }
        BankEvent event;
        bool isName = false;
        if (!ParseIdOrName(line.tokens[1], event.id, isName, reason)) return false;
        std::string_view name;
        if (isName) {
            if (line.count == 3) {
                reason = "an event given by name takes no second name";
                return false;
            }
            name = line.tokens[1];
        } else if (line.count == 3) {
            name = line.tokens[2];
            if (!IsName(name)) {
                reason = "bad event name " + Quote(name) + ": letters, digits and '_' (at most 64)";
                return false;
            }
        }
        // Two different names that hash alike are reported here as a duplicate id.
        if (!m_ids.insert(event.id).second) {
            reason = "event " + std::to_string(event.id) + " is defined twice";
            return false;
        }
        // The index stored is events.size() before push_back, which is the new event's index.
        // Because m_names ignores case, "Boom" and "boom" clash.
        if (!name.empty() && !m_names.emplace(name, (uint32_t)m_bank.events.size()).second) {
            reason = "event name " + Quote(name) + " is used twice";
            return false;
        }
        event.name.assign(name.data(), name.size());
        m_bank.events.push_back(std::move(event));
        m_inEvent = true;
        return true;
    }

    bool EventEnd(const Line& line, std::string& reason) {
        if (!m_inEvent) {
            reason = "'end' without 'event'";
            return false;
        }
        if (line.count != 1) {
            reason = "unexpected " + Quote(line.tokens[1]) + " after 'end'";
            return false;
        }
        m_inEvent = false;
        return true;
    }

    bool Play(const Line& line, std::string& reason) {
        if (!InsideEvent("play", reason)) return false;
        if (line.count < 2) {
            reason = "expected 'play <file> [loop] [volume <dB>]'";
            return false;
        }
        BankAction action;
        action.kind = BankAction::Play;
        // The path is checked before Media stores it, so only accepted spellings enter the bank.
        if (!IsBankRelativePath(line.tokens[1], reason)) return false;
        action.media = Media(line.tokens[1]);
        bool sawLoop = false, sawVolume = false;
        for (size_t i = 2; i < line.count; ++i) {
            std::string_view option = line.tokens[i];
            // A repeated option falls through to the error below: "loop loop" is refused. The
            // order is free, so "volume -3 loop" is accepted.
            if (option == "loop" && !sawLoop) {
                sawLoop = true;
                action.loop = true;
            } else if (option == "volume" && !sawVolume) {
                if (i + 1 >= line.count) {
                    reason = "'volume' needs a value in dB";
                    return false;
                }
                // ++i consumes the value word, so the loop resumes after it.
                if (!ParseVolume(line.tokens[++i], action.volumeDb, reason)) return false;
                sawVolume = true;
            } else {
                reason = "unexpected " + Quote(option) + " in 'play' (options: loop, volume <dB>, each once)";
                return false;
            }
        }
        m_bank.events.back().actions.push_back(std::move(action));
        return true;
    }

    bool Stop(const Line& line, std::string& reason) {
        if (!InsideEvent("stop", reason)) return false;
        if (line.count != 2) {
            reason = "expected 'stop <event id or name>'";
            return false;
        }
        BankAction action;
        action.kind = BankAction::Stop;
        bool isName = false;
        // A numeric target is kept as written. A named target gets its hash for now and may be
        // replaced by ResolveStops.
        if (!ParseIdOrName(line.tokens[1], action.target, isName, reason)) return false;
        BankEvent& event = m_bank.events.back();
        // actions.size() before the push is the index this stop's action will take.
        if (isName) m_pending.push_back({m_bank.events.size() - 1, event.actions.size(), line.tokens[1]});
        event.actions.push_back(std::move(action));
        return true;
    }

    bool StopAll(const Line& line, std::string& reason) {
        if (!InsideEvent("stop-all", reason)) return false;
        if (line.count != 1) {
            reason = "unexpected " + Quote(line.tokens[1]) + " after 'stop-all'";
            return false;
        }
        BankAction action;
        action.kind = BankAction::StopAll;
        m_bank.events.back().actions.push_back(std::move(action));
        return true;
    }

    // A stop that names an event of this bank means that event, whatever its identifier.
    void ResolveStops() {
        // A name that matches no event of this bank keeps its hash as target. Given "event 7
        // boom", a later "stop boom" gets target 7.
        for (const PendingStop& stop : m_pending) {
            const uint32_t event = NamedEvent(stop.targetName);
            if (event != kNone)
                m_bank.events[stop.event].actions[stop.action].target = m_bank.events[event].id;
        }
    }

    // The event of this bank with that name, without regard to case.
    uint32_t NamedEvent(std::string_view name) const {
        auto it = m_names.find(name);
        return it != m_names.end() ? it->second : kNone;
    }

    // The bank's entry for the file that `path` names, made when it is the first to name it.
    uint32_t Media(std::string_view path) {
        // When an equal spelling already exists, its index is returned and the first spelling
        // stays the stored one.
        auto [it, fresh] = m_media.emplace(path, (uint32_t)m_bank.media.size());
        if (!fresh) return it->second;
        BankMedia media;
        // fileNames is one concatenated buffer; each media entry is an offset and length into it.
        media.offset = (uint32_t)m_bank.fileNames.size();
        media.length = (uint32_t)path.size();
        // Records the event whose play first named the file. If a later event plays "SFX\A.WAV"
        // after an earlier one played "sfx/a.wav", both share that first entry and its firstEvent.
        media.firstEvent = m_bank.events.back().id;
        m_bank.fileNames.append(path.data(), path.size());
        m_bank.media.push_back(media);
        return it->second;
    }

    // Cannot collide with an event index, because the number of events per bank is capped far
    // below it.
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    Bank& m_bank;
    bool m_sawHeader = false;
    bool m_inEvent = false;
    std::vector<PendingStop> m_pending;
    // Lookups while the bank is read, so that no line compares itself with
    // every line before it. Names are views of the bank's text.
    std::set<AkUniqueID> m_ids;
    // Values are indices into m_bank.events.
    std::map<std::string_view, uint32_t, NameOrder> m_names;  // -> event
    std::map<std::string_view, uint32_t, FileOrder> m_media;  // the first spelling -> media
};

}  // namespace

uint64_t NameComparisons() { return g_nameComparisons; }

std::string_view Bank::FileName(size_t index) const {
    // index must be below media.size().
    const BankMedia& m = media[index];
    return std::string_view(fileNames.data() + m.offset, m.length);
}

const BankEvent* Bank::Find(AkUniqueID id) const {
    // m_byId holds (id, index) pairs sorted by id. Pairing id with index 0 makes lower_bound land
    // on the first entry for that id. Index() must have run, and the returned pointer lasts only
    // while events is unchanged.
    auto it = std::lower_bound(m_byId.begin(), m_byId.end(), std::make_pair(id, 0u));
    return it != m_byId.end() && it->first == id ? &events[it->second] : nullptr;
}

const BankEvent* Bank::FindName(std::string_view name) const {
    // m_byName is sorted by CompareNoCase. lower_bound finds the first name not less than `name`,
    // and the equality test below confirms it, so "BOOM" finds "boom".
    auto it =
        std::lower_bound(m_byName.begin(), m_byName.end(), name, [this](uint32_t event, std::string_view n) {
            return CompareNoCase(std::string_view(events[event].name.data(), events[event].name.size()), n) <
                   0;
        });
    if (it == m_byName.end()) return nullptr;
    const mem::String& found = events[*it].name;
    return EqualNoCase(std::string_view(found.data(), found.size()), name) ? &events[*it] : nullptr;
}

void Bank::Index() {
    // Clearing first lets Index run again after events change without keeping stale entries.
    m_byId.clear();
    m_byName.clear();
    m_byId.reserve(events.size());
    for (uint32_t i = 0; i < events.size(); ++i) {
        m_byId.emplace_back(events[i].id, i);
        // Only named events enter m_byName, so FindName never matches an unnamed event.
        if (!events[i].name.empty()) m_byName.push_back(i);
    }
    std::sort(m_byId.begin(), m_byId.end());
    std::sort(m_byName.begin(), m_byName.end(), [this](uint32_t a, uint32_t b) {
        return CompareNoCase(std::string_view(events[a].name.data(), events[a].name.size()),
                             std::string_view(events[b].name.data(), events[b].name.size())) < 0;
    });
}

bool ParseBank(const char* data, size_t size, Bank& out, std::string& error) {
    // Resetting first means a failed parse always leaves `out` empty.
    out = Bank();
    if (!data && size) {
        error = "line 0: no data";
        return false;
    }
    Parser parser(out);
    return parser.Run(data ? data : "", size, error);
}

}  // namespace soundengine
