// Face lookup through fontconfig and UTF-8 decoding for the font object.
#include <fontconfig/fontconfig.h>
#include <strings.h>

#include "platform/d3dx9/d3dx9_font.h"

namespace d3dx9 {

namespace {

// The best match for a pattern, with its file; `requireFamily` insists that
// the match really is that family rather than fontconfig's nearest stand-in.
bool Match(const char* family, bool bold, bool italic, bool requireFamily, std::string& path, int& index) {
    // The pattern asks for the family, the weight and slant chosen by bold and italic, and a
    // scalable face.
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Substitution fills the fields the pattern leaves unset before FcFontMatch, as fontconfig
    // expects.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;

    bool ok = true;
    if (requireFamily) {
        ok = false;
        FcChar8* name = nullptr;
        // A match may list several family names; any one equal to the request, ignoring case,
        // accepts it.
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
            if (strcasecmp(reinterpret_cast<const char*>(name), family) == 0) ok = true;
    }
    FcChar8* file = nullptr;
    int faceIndex = 0;
    if (ok && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        path = reinterpret_cast<const char*>(file);
        // A match without an index entry is taken as face 0 of the file.
        if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) != FcResultMatch) faceIndex = 0;
        index = faceIndex;
    } else {
        ok = false;
    }
    FcPatternDestroy(match);
    return ok;
}

}  // namespace

// The named family is tried strictly. An empty name, or a family fontconfig lacks, falls back to
// whatever it picks for "monospace". path and index are written only on a successful match.
bool FindFontFile(const std::string& family, bool bold, bool italic, std::string& path, int& index) {
    if (!family.empty() && Match(family.c_str(), bold, italic, true, path, index)) return true;
    return Match("monospace", bold, italic, false, path, index);
}

std::vector<uint32_t> DecodeUtf8(const char* text, size_t length) {
    std::vector<uint32_t> out;
    out.reserve(length);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        unsigned char c = p[i];
        int extra;
        uint32_t cp, min;
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07, min = 0x10000;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        size_t j = 1;
        // Stops at the end of the input or at the first byte that is not a continuation byte.
        // Example: E2 82 'A' stops with j = 2, which yields U+FFFD and then 'A'.
        for (; j <= (size_t)extra && i + j < length && (p[i + j] & 0xC0) == 0x80; ++j)
            cp = cp << 6 | (p[i + j] & 0x3F);
        // This rejects truncated sequences, overlong forms (C0 80 gives 0, below 0x80), values
        // past U+10FFFF and surrogates.
        if (j != (size_t)extra + 1 || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            i += j;  // skip the lead byte and the continuation bytes seen
            continue;
        }
        out.push_back(cp);
        i += j;
    }
    return out;
}

}  // namespace d3dx9
