// Hostile but well-formed sound banks (our text format, docs/bank-format.md)
// and audio files. Every bank here parses and stays within the format's
// documented limits; each asks the engine, through a repetition, a spelling
// or a reference, for far more work than its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hostile {

// `count` different spellings of one audio file name that all name that
// file through the Windows-name lookup: letter case, "./" and ".\" prefixes,
// '\' for '/'. Letter case alone gives 2^letters of them; the prefixes give
// the rest, so a short name has thousands.
std::vector<std::string> SpellingsOf(const std::string& file, size_t count);

// `count` distinct names of files that do not exist: "0000.ogg", "0001.ogg"...
std::vector<std::string> MissingFiles(size_t count);

// A bank of `events` events, each with `playsPerEvent` plays; the k-th play
// of the bank names files[k % size]. The first events take the identifiers
// `firstIds` (those a game posts), the others 1, 2, ...
std::string BankOfPlays(const std::vector<std::string>& files, size_t events, size_t playsPerEvent,
                        bool loop = false, const std::vector<uint32_t>& firstIds = {});

// A bank of `events` events with the longest names the format allows, all
// alike but for their last characters, and `stops` actions that stop an event
// by a name no event has (so each must be compared with every name).
std::string BankOfStopsByName(size_t events, size_t stops);

// `count` distinct names (letters, digits, '_') that the engine's name hash (32-bit
// FNV-1 of the lower-cased bytes) takes to one value: a lookup that trusts
// the hash finds them all in one bucket. Each is 1 + 5 * ceil(log2(count))
// characters long: up to 4,096 names fit the format's 64.
std::vector<std::string> NamesHashingAlike(size_t count);

// `events` events named by NamesHashingAlike, and `stops` actions that stop
// an event by further names of that kind, which no event has (used in turn).
std::string BankOfNamesHashingAlike(size_t events, size_t stops);

// What a sound designer might write, `bytes` long (within a line): named
// events that each play `file` once, each after a comment that says what it
// is for. The ordinary bank a hostile one is measured against.
std::string OrdinaryBank(size_t bytes, const std::string& file);

// ---- audio files ----------------------------------------------------------------

// A 16-bit PCM WAV of `frames` frames of a quiet tone.
std::string Wav(int channels, int rate, size_t frames);

// A WAV whose header claims far more than the file holds: `channels`,
// `rate`, and a data chunk of `claimedBytes`, followed by `actualFrames`
// frames.
std::string WavClaiming(int channels, int rate, uint32_t claimedBytes, size_t actualFrames);

// A short WAV with a LIST/INFO chunk of `commentBytes` of text in front of its data.
std::string WavWithComment(size_t commentBytes, size_t frames);

// A WAV made of `chunks` unknown chunks of `bytes` bytes each, then one frame of data.
std::string WavOfManyChunks(size_t chunks, size_t bytes);

}  // namespace hostile
