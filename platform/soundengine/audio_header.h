// What an audio file declares in its header, read through the engine's own
// file reads before libsndfile sees the file: its format and layout, and the
// most memory that opening and decoding it may take. libsndfile and the
// codecs under it size their tables and buffers by what a header claims
// (Vorbis codebooks, FLAC block sizes and metadata blocks, WAV chunks) and
// check little of it; a claim that would cost more than the file warrants is
// refused here, from the header alone, before any of them is given the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace soundengine {

// Reads `size` bytes at `position`; false on an error or a short read.
using ReadAtFn = std::function<bool(uint64_t position, void* out, size_t size)>;

// Limits that a file's header is held to: a generous margin over what real
// encoders write (see docs/bank-format.md for the figures).
namespace audiolimits {
// Vorbis: entries of one codebook (libvorbis builds its decoder on the
// stack, 12 bytes an entry), the values its look-up table unpacks to, and
// the bytes of the setup header packet. The comment header has no limit of
// its own: its charge (it is held and copied while the file opens) is what
// bounds it, so cover art plays as long as the file fits a decoder.
constexpr uint32_t kCodebookEntries = 8192;
constexpr uint64_t kCodebookValues = 262144;
constexpr uint64_t kSetupHeaderBytes = 64 * 1024;
// The most sound memory one decoder may ever be charged; a file whose charge
// is above it is refused whatever the engine holds. Music with a cover
// picture of 1 MB (1.37 MB of comment in base64) is charged 4,479 KB; it
// fits beside the game's banks and its other music in the game's 6 MB.
constexpr uint64_t kDecoderCharge = 4608 * 1024;
// The least any decoder is charged: libsndfile's record of an open WAV file.
constexpr uint64_t kLeastCharge = 32 * 1024;
}  // namespace audiolimits

// What an Ogg Vorbis file declares: its header packets, and the pages the
// check verified. Its cost is VorbisCharge's to work out.
struct VorbisDeclared {
    int blocksizes[2] = {0, 0};
    struct Book {
        uint32_t entries = 0, dim = 0;
        uint32_t used = 0;    // entries with a codeword
        uint32_t lookup = 0;  // 0 none, 1 a lattice of values, 2 a value for each entry and dimension
    };
    int codebooks = 0;
    Book books[256];
    int floors = 0, residues = 0, mappings = 0, modes = 0;
    // Floors of type 0: how many, and the sum of each one's order and its
    // widest book's dimensions, plus one.
    int floor0s = 0;
    uint64_t floor0Values = 0;
    struct Residue {
        uint32_t begin = 0, end = 0, grouping = 0;
        uint32_t classifications = 0, classbook = 0;
        // Classifications with cascade stages, and the sum of their highest stages.
        uint32_t stagedClasses = 0, stages = 0;
    };
    Residue residueList[64];
    // The comment header: its comments (the vendor's string aside), the bytes
    // of all their strings with the vendor's, of those libsndfile keeps a
    // copy of (the title, the artist...), and of the packet.
    uint64_t comments = 0, commentText = 0, keptText = 0, commentBytes = 0;
    uint64_t setupBytes = 0;  // of the setup header packet
    // Over the verified pages: the largest (with its header, of any stream),
    // and the most bytes of the stream's packets that libogg holds after
    // taking in a page (an unfinished packet and the page's own bytes).
    uint64_t largestPage = 0, largestHeld = 0;
};

struct AudioHeader {
    enum class Format { Wav, Flac, Vorbis };
    Format format = Format::Wav;
    int channels = 0;
    long rate = 0;
    // The bytes from the start of the file that the check verified: all of
    // the file that libsndfile is given.
    uint64_t length = 0;
    // Vorbis: what the three header packets declare, and the pages of the
    // file that the check verified.
    VorbisDeclared vorbis;

    // FLAC: what STREAMINFO and the metadata blocks declare.
    uint32_t flacMaxBlock = 0;       // STREAMINFO's largest block: the verified frames' largest
    int flacBits = 0;                // STREAMINFO's bits per sample, those of the verified frames
    uint64_t flacSeekPoints = 0;     // of the seek tables
    uint64_t flacVendorBytes = 0;    // of the comment blocks' vendor strings
    uint64_t flacComments = 0;       // in the comment blocks
    uint64_t flacCommentBytes = 0;   // their lengths, summed
    uint64_t flacTagBytes = 0;       // of those libsndfile keeps (a title, an artist...)
    uint64_t flacCueSheetBytes = 0;  // of cue sheet blocks
    uint64_t flacLargestBlock = 0;   // bytes of the largest picture, application or unknown block

    // WAV: what the chunks declare.
    int wavFormat = 0;                // the fmt chunk's format tag (an extensible one's subformat)
    uint32_t wavBlockAlign = 0;       // bytes of one block (ADPCM)
    uint32_t wavSamplesPerBlock = 0;  // frames one block decodes to (ADPCM)
    uint64_t wavChunks = 0;           // walked, the RIFF header's included
    uint64_t wavHeaderBytes = 0;      // of the chunks but for the audio data itself
    uint32_t wavCuePoints = 0;        // of the largest cue table libsndfile keeps
    uint32_t wavStrings = 0;          // LIST/INFO strings libsndfile keeps...
    uint64_t wavStringBytes = 0;      // ... and their bytes, each with its terminator
    bool wavBext = false;             // a broadcast extension chunk
    bool wavCart = false;             // a cart chunk
};

// Reads the header of a file of `size` bytes. False, with the reason, when
// the file is of another format, damaged (cut short, a bad page or
// checksum, a field out of range, a reference to something that does not
// exist), of a layout that does not play, or beyond the limits above. Its
// own work and memory follow the file's size, and it keeps none of its
// bytes. An Ogg file is read once, page by page, each page checksummed;
// `length` ends before the first page that is not whole and good, is not
// the stream's next, or would take the charge past what a decoder may have.
bool ReadAudioHeader(const ReadAtFn& read, uint64_t size, AudioHeader& out, std::string& reason);

// What a decoder of the file is charged: the most that libsndfile and its
// codecs may take from the C heap at once while the file is opened, decoded
// to its end and sought back to its start.
uint64_t DecoderCharge(const AudioHeader& header);
// The same, by format, from what the header declares.
uint64_t FlacCharge(const AudioHeader& header);
uint64_t WavCharge(const AudioHeader& header);

// The same for an Ogg Vorbis file, from what it declares alone.
uint64_t VorbisCharge(const AudioHeader& header);

// Whether the engine plays a file of this layout (mono or stereo, 1-384
// kHz); false with the reason when not.
bool CheckLayout(long channels, long rate, std::string& reason);

}  // namespace soundengine
