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

// A short WAV with a cue table of `points` points (libsndfile keeps up to 2,500).
std::string WavWithCues(size_t points, size_t frames);

// A short WAV whose LIST/INFO chunk holds `strings` comments of `bytes` bytes
// each (libsndfile keeps 32, each shorter than 2,048 bytes).
std::string WavWithStrings(size_t strings, size_t bytes, size_t frames);

// A short WAV with a LIST chunk of exif data, before its data chunk or after
// it, as cameras and recorders write it following the Exif standard for
// audio: a version, then strings for a related file, a time, the maker, the
// model, a design note, and a user comment (`comment`, after its 8-byte
// character code). `model` is written as given, of an even size: one that
// fills its field without a NUL is followed by two bytes its size leaves out,
// as some cameras write it, and which libsndfile skips.
std::string WavWithExif(bool afterData, const std::string& model, const std::string& comment, size_t frames);

// Exif data that libsndfile reads in its own way, hiding a cue table of
// `points` points where only its walk finds it. libsndfile reads an exif
// string wherever it runs and goes on from its end: here a string runs from
// the end of the LIST chunk into a JUNK chunk, in which the cue table lies
// where the string ends.
std::string WavExifStringHidingCues(size_t points, size_t frames);

// The same, found by libsndfile's count: it counts 4 bytes more than it reads
// for each exif string, so after five strings it stops 20 bytes short of the
// LIST chunk's end, where a cue table's header lies, its points after the chunk.
std::string WavExifCountHidingCues(size_t points, size_t frames);

// An ADPCM WAV (IMA, format 0x11, or Microsoft, format 0x02) of `blocks`
// silent blocks of `blockAlign` bytes: the decoder holds a block and the
// samples it decodes to for each channel.
std::string WavAdpcm(int format, int channels, int rate, uint32_t blockAlign, size_t blocks);

}  // namespace hostile

namespace hostile {

// ---- Ogg Vorbis, written bit by bit -----------------------------------------------

// A codebook of a Vorbis setup header. Its codeword lengths make a whole
// tree, written "ordered" (a count for each length: a few bits for any
// number of entries) or one by one.
struct VorbisBook {
    uint32_t dim = 1;
    uint32_t entries = 2;
    bool ordered = true;
    int lookup = 0;  // 0 none, 1 a lattice of values, 2 a value for each entry and dimension
};

// What a generated Ogg Vorbis file is made of. Every reference is kept
// valid: the floors, residues and mappings use the first codebook (and the
// residues' class books); the file decodes, to silence.
struct VorbisRecipe {
    int channels = 2;
    int rate = 44100;
    int blocksizes[2] = {256, 2048};
    std::vector<VorbisBook> books = {VorbisBook()};
    int floors = 1, residues = 1, mappings = 1;
    // Classifications of each residue; the book after the first classifies
    // (its entries must hold classifications^dim).
    int classifications = 1;
    size_t comments = 0;  // comments of `commentBytes` each after the vendor's
    size_t commentBytes = 0;
    size_t audioPackets = 4;        // each a long block of silence...
    size_t packetBytes = 1;         // ... padded to this many bytes
    size_t pageBytes = 4096;        // the most packet bytes on one page (up to 65,025)
    std::vector<std::string> tags;  // further comments, written as they are
    uint32_t serial = 0x5EED;
    uint32_t firstSequence = 0;  // of the first page
    int longModeMapping = -1;    // the mapping the long mode names; -1 for the last
    bool setupFraming = true;    // the setup header's closing bit
};
std::string VorbisFile(const VorbisRecipe& recipe);

// One page of an Ogg file, as its header and lacing values say.
struct OggPage {
    uint8_t flags = 0;  // 1 continued, 2 first of its stream, 4 last
    uint64_t granule = 0;
    uint32_t serial = 0, sequence = 0;
    std::string lacing, body;
};
// The pages of an Ogg file, as far as they follow one another.
std::vector<OggPage> OggPages(const std::string& ogg);
// A page's bytes, its checksum right; and pages one after another.
std::string OggPageBytes(const OggPage& page);
std::string OggJoin(const std::vector<OggPage>& pages);

// The Ogg Vorbis file `ogg` with its comment header replaced by one of
// `tags` (after the vendor's string), paged as an encoder pages it.
std::string WithComments(const std::string& ogg, const std::vector<std::string>& tags);

// A comment that carries cover art as tagging tools write it: a FLAC
// picture block of a `pictureBytes` picture, in base64.
std::string CoverArtComment(size_t pictureBytes);

// A Vorbis file of about `bytes` whose audio pages, after the first few,
// fail their checksums, and whose bodies hide a chain of good pages of the
// stream carrying one large packet: libogg finds those as it looks for the
// page after a damaged one.
std::string HiddenPages(size_t bytes);

// A Vorbis file of about `bytes`: a few pages of music, then good pages
// that carry one large packet.
std::string LargePacket(size_t bytes);

// A Vorbis file of about `bytes` whose audio pages, after the first few,
// fail their checksums and are filled with "OggS": libogg checks a claimed
// page at each one.
std::string CapturePatterns(size_t bytes);

// The packets of an Ogg file (a Vorbis one, say) on pages of up to
// `pageBytes` each: the same stream, paged otherwise.
std::string OggRepaged(const std::string& ogg, size_t pageBytes);

// The checksum of an Ogg page whose own checksum field is zero.
uint32_t OggCrc(const std::string& page);

// ---- classes of hostile Vorbis file, for tests, benchmarks and before/after figures --
// Some are Ogg Vorbis files as users have them (tags, cover art, a cut-short
// end, other streams), which play.

struct SoundClass {
    const char* name;
    const char* what;
    std::string (*make)();
    bool refused;  // by the engine, from its header
};
const std::vector<SoundClass>& SoundClasses();

// ---- FLAC ----------------------------------------------------------------------

// What a generated FLAC file is made of: a STREAMINFO, metadata blocks, and
// frames of constant samples with their checksums right.
struct FlacRecipe {
    int channels = 2;
    int rate = 44100;
    int bits = 16;         // of STREAMINFO, 4-32
    int blocksize = 4096;  // of every frame, up to 65,536
    size_t frames = 2;
    // What STREAMINFO declares, where it lies: its largest block (0: the
    // frames' own), and the channels and bits of every frame header (0: as
    // STREAMINFO says).
    int declaredBlocksize = 0;
    int frameChannels = 0;
    int frameBits = 0;            // 8, 12, 16, 20, 24 or 32
    size_t pictureBytes = 0;      // a PICTURE block (a cover) with this much image data
    size_t seekPoints = 0;        // a SEEKTABLE of that many points
    size_t comments = 0;          // a VORBIS_COMMENT of that many comments...
    size_t commentBytes = 0;      // ... of this many bytes each
    size_t applicationBytes = 0;  // an APPLICATION block of that size
    size_t paddingBlocks = 0;     // empty PADDING blocks
    // Frames first that agree with STREAMINFO (of its largest block), before
    // the `frames` above.
    size_t honestFrames = 0;
    // Frames counted from the first, honest ones included: one with a byte of
    // its audio changed (its checksum now wrong), -1 for none.
    long damagedFrame = -1;
    size_t cutBytes = 0;  // taken off the end: a file cut short
    std::string trailer;  // after the last frame: an ID3v1 tag, say
    // A stereo 16-bit frame (counted as above) whose audio holds a valid
    // frame header of 8 channels and 65,535 samples, its checksum right:
    // -1 for none. Its first subframe stores samples as they are, holding the
    // header, and it decodes (HiddenHeader::Decodes); or it is of a reserved
    // type, the header after it (Unparseable); or it decodes, but a sample of
    // its right channel does not fit 16 bits (OutOfRange).
    enum class HiddenHeader { Decodes, Unparseable, OutOfRange };
    long hiddenHeaderFrame = -1;
    HiddenHeader hiddenHeader = HiddenHeader::Decodes;
};
std::string FlacFile(const FlacRecipe& recipe);

}  // namespace hostile
