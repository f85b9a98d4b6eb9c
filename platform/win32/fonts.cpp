// Private fonts added from memory. The bytes are checked with FreeType and
// then handed to fontconfig as an application font through an anonymous
// in-memory file, so a later face lookup by family name finds them; nothing
// is written to disk.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <list>
#include <string>
#include <vector>

#include "platform/win32/win_api.h"

namespace {

struct MemFont {
    std::vector<unsigned char> bytes;  // our own copy, as the caller may free theirs
    int fd = -1;
    std::string path;
    bool registered = false;
};

struct FontState {
    FT_Library library = nullptr;
    std::list<MemFont> fonts;  // stable addresses: a handle is a MemFont*
};

FontState& F() {
    static FontState f;
    return f;
}

// Counts the faces in the bytes; 0 when FreeType does not accept them.
DWORD CountFaces(const unsigned char* data, DWORD size) {
    FontState& f = F();
    if (!f.library && FT_Init_FreeType(&f.library) != 0) return 0;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(f.library, data, static_cast<FT_Long>(size), 0, &face) != 0) return 0;
    const DWORD count = face->num_faces > 0 ? static_cast<DWORD>(face->num_faces) : 1;
    FT_Done_Face(face);
    return count;
}

bool Register(MemFont& font) {
    font.fd = memfd_create("drivegame-font", MFD_CLOEXEC);
    if (font.fd < 0) return false;
    size_t written = 0;
    while (written < font.bytes.size()) {
        const ssize_t n = write(font.fd, font.bytes.data() + written, font.bytes.size() - written);
        if (n <= 0) return false;
        written += static_cast<size_t>(n);
    }
    font.path = "/proc/self/fd/" + std::to_string(font.fd);
    font.registered =
        FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(font.path.c_str())) == FcTrue;
    return font.registered;
}

}  // namespace

HANDLE AddFontMemResourceEx(LPVOID fontData, DWORD size, LPVOID, DWORD* numFonts) {
    if (numFonts) *numFonts = 0;
    if (!fontData || size == 0) return nullptr;
    const auto* data = static_cast<const unsigned char*>(fontData);
    const DWORD faces = CountFaces(data, size);
    if (faces == 0) {
        std::fprintf(stderr, "AddFontMemResourceEx: the %u bytes given are not a font\n",
                     static_cast<unsigned>(size));
        return nullptr;
    }
    MemFont& font = F().fonts.emplace_back();
    font.bytes.assign(data, data + size);
    if (!Register(font))
        std::fprintf(stderr, "AddFontMemResourceEx: the font is kept but fontconfig will not list it\n");
    if (numFonts) *numFonts = faces;
    return &font;
}

BOOL RemoveFontMemResourceEx(HANDLE handle) {
    FontState& f = F();
    for (auto it = f.fonts.begin(); it != f.fonts.end(); ++it) {
        if (&*it != handle) continue;
        const bool wasRegistered = it->registered;
        if (it->fd >= 0) close(it->fd);
        f.fonts.erase(it);
        // fontconfig can only drop all application fonts at once; add back the rest.
        if (wasRegistered) {
            FcConfigAppFontClear(nullptr);
            for (MemFont& other : f.fonts)
                if (other.registered)
                    FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(other.path.c_str()));
        }
        return TRUE;
    }
    return FALSE;
}
