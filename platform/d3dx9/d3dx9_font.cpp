/*
 * Implements ID3DXFont on FreeType. Init picks a face through FindFontFile and sizes it. DrawTextA
 * decodes UTF-8 and lays the text out with LayoutText, using advances that GlyphFor caches. It
 * then returns the measured size for DT_CALCRECT, logs the call on a recording device, or calls
 * Draw. Draw has PrepareAtlas render missing glyphs into a CPU copy of a 512-square atlas and
 * upload it when changed. It then builds two triangles per glyph and issues one DrawPrimitiveUP,
 * saving and restoring device state around it. Characters the main face lacks are looked up
 * through fontconfig and opened as fallback faces.
 */
#include "platform/d3dx9/d3dx9_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "platform/d3d9/d3d9_backend.h"

namespace d3dx9 {
namespace {

constexpr int kAtlasSize = 512;
constexpr int kGap = 1;  // empty texels between glyphs, so filtering never reaches a neighbour
// Fallback lookups stop once faces_ holds more than this many faces, so at most the requested face
// plus four fallbacks are ever opened.
constexpr size_t kMaxFallbackFaces = 4;

// Pre-transformed vertex matching kTextFvf field for field: screen position with rhw, diffuse
// colour and one 2D texture coordinate, 28 bytes in all.
struct TextVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
constexpr DWORD kTextFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Cached per code point. GlyphFor fills advance at layout time; only Place fills the bitmap box
// and atlas position, once it renders the glyph.
struct Glyph {
    int advance = 0;
    int left = 0, top = 0;  // bitmap offset from the pen position on the baseline (top is upwards)
    int width = 0, height = 0;
    size_t face = 0;
    bool placed = false;  // has a place in the atlas
    int atlasX = 0, atlasY = 0;
};

// Device states the text draw changes; each is read before and put back after.
const D3DRENDERSTATETYPE kRenderStates[] = {
    D3DRS_ALPHABLENDENABLE,
    D3DRS_SRCBLEND,
    D3DRS_DESTBLEND,
    D3DRS_BLENDOP,
    D3DRS_ALPHATESTENABLE,
    D3DRS_ZENABLE,
    D3DRS_ZWRITEENABLE,
    D3DRS_CULLMODE,
    D3DRS_FILLMODE,
    D3DRS_LIGHTING,
    D3DRS_FOGENABLE,
    D3DRS_STENCILENABLE,
    D3DRS_SEPARATEALPHABLENDENABLE,
    D3DRS_COLORWRITEENABLE,
};
// Draw saves and restores these on stage 0, the only stage it touches. A state that Draw starts
// setting must be added to one of these lists, or the caller's value is lost.
const D3DTEXTURESTAGESTATETYPE kStageStates[] = {
    D3DTSS_COLOROP,   D3DTSS_COLORARG1, D3DTSS_COLORARG2,     D3DTSS_ALPHAOP,
    D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2, D3DTSS_TEXCOORDINDEX,
};
const D3DSAMPLERSTATETYPE kSamplerStates[] = {
    D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER,
};

// Keeps each logged DrawTextA call on one line by writing each newline as backslash-n.
std::string EscapeNewlines(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

class Font final : public ID3DXFont {
public:
    // The font holds a device reference for its whole life, and the destructor releases it.
    explicit Font(IDirect3DDevice9* device) : device_(device) { device_->AddRef(); }

    // Runs once, before any other use. requestedHeight_ is set before OpenFace because OpenFace
    // sizes the face from it.
    HRESULT Init(INT height, UINT weight, BOOL italic, DWORD quality, const char* faceName) {
        if (FT_Init_FreeType(&library_) != 0) return E_FAIL;
        bold_ = weight >= 600;
        italic_ = italic != FALSE;
        monochrome_ = quality == 3;  // NONANTIALIASED_QUALITY
        // GDI's convention: a positive height is the cell (ascent + descent), a
        // negative one the em size; zero picks a default.
        requestedHeight_ = height == 0 ? 16 : height;
        std::string path;
        int index = 0;
        if (!FindFontFile(faceName ? faceName : "", bold_, italic_, path, index)) {
            std::fprintf(stderr, "D3DXCreateFontA: no usable font face for \"%s\"\n",
                         faceName ? faceName : "");
            return E_FAIL;
        }
        FT_Face face = OpenFace(path, index);
        if (!face) {
            std::fprintf(stderr, "D3DXCreateFontA: cannot open the font file %s\n", path.c_str());
            return E_FAIL;
        }
        // The primary face goes to index 0 and its file into triedFiles_, so a fontconfig fallback
        // that resolves to the same file is not opened again.
        faces_.push_back(face);
        triedFiles_.insert(path);
        const FT_Size_Metrics& m = face->size->metrics;
        // FreeType metrics are 26.6 fixed point, hence the division by 64. A positive request uses
        // the cell height as given. A negative one measures ascender minus descender: 896 and -256
        // give lround(1152 / 64) = 18 pixels.
        ascent_ = (int)std::lround(m.ascender / 64.0);
        lineHeight_ =
            requestedHeight_ > 0 ? requestedHeight_ : (int)std::lround((m.ascender - m.descender) / 64.0);
        // Clamped to at least one pixel, so each line is placed below the one before it.
        if (lineHeight_ <= 0) lineHeight_ = 1;
        return D3D_OK;
    }

    ULONG AddRef() override { return ++refs_; }
    // Deletes the font on the last release. The private destructor means every owner must go
    // through Release.
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT GetDevice(IDirect3DDevice9** device) override {
        if (!device) return D3DERR_INVALIDCALL;
        device_->AddRef();
        *device = device_;
        return D3D_OK;
    }

    INT DrawTextA(LPD3DXSPRITE sprite, LPCSTR string, INT count, LPRECT rect, DWORD format,
                  D3DCOLOR color) override {
        (void)sprite;  // drawn directly; there is no sprite batching here
        if (!string) return 0;
        // A negative count means a NUL-terminated string. Otherwise count is an upper bound, and
        // an earlier NUL ends the text.
        const size_t length = count < 0 ? std::strlen(string) : strnlen(string, (size_t)count);
        RECT area = rect ? *rect : RECT{0, 0, 0, 0};
        // With no rect, the text is placed from the origin and never clipped, since the zero-size
        // area would otherwise clip every glyph.
        if (!rect) format |= DT_NOCLIP;

        const std::vector<uint32_t> codepoints = DecodeUtf8(string, length);
        // Layout runs for DT_CALCRECT and for logging too, and the lambda fills the glyph cache
        // with advances as it goes.
        const TextLayout layout = LayoutText(codepoints, area, format, lineHeight_,
                                             [this](uint32_t c) { return GlyphFor(c).advance; });
        // An empty string reports zero height, even though LayoutText always yields one empty line
        // and so one line's height.
        const int height = length == 0 ? 0 : layout.height;

        // DT_CALCRECT only measures. The rectangle keeps its top-left corner and grows to the
        // widest line and the total line height, and nothing is drawn.
        if (format & DT_CALCRECT) {
            if (rect) {
                rect->right = rect->left + layout.width;
                rect->bottom = rect->top + height;
            }
            return height;
        }
        // A recording device gets no drawing. When logging is on, the call is written with its
        // text and arguments, and the measured height is returned either way.
        if (d3d9rec::IsRecording(device_)) {
            if (!d3d9rec::Logging()) return height;
            char tail[160];
            std::snprintf(tail, sizeof tail, ",%d,%d,%d,%d,%d,%u,0x%08X)", (int)count, (int)area.left,
                          (int)area.top, (int)area.right, (int)area.bottom, (unsigned)format,
                          (unsigned)color);
            d3d9rec::Log("DrawTextA(" + EscapeNewlines(std::string(string, length)) + tail);
            return height;
        }
        if (length == 0) return 0;
        Draw(layout, area, format, color);
        return height;
    }

private:
    // Also runs after a failed Init, where library_ may be null and faces_ empty; both cases are
    // checked. Faces are closed before the FreeType library they came from.
    ~Font() override {
        if (atlas_) atlas_->Release();
        for (FT_Face f : faces_) FT_Done_Face(f);
        if (library_) FT_Done_FreeType(library_);
        device_->Release();
    }

    // Opens and sizes one face. A positive height asks for that real height in 26.6 units; a
    // negative one asks for that em size in pixels, so -12 sets a 12-pixel em. If neither works
    // and the font has fixed bitmap strikes, the first strike is used; otherwise the face is
    // closed and null returned.
    FT_Face OpenFace(const std::string& path, int index) {
        FT_Face face = nullptr;
        if (FT_New_Face(library_, path.c_str(), index, &face) != 0) return nullptr;
        FT_Error err;
        if (requestedHeight_ > 0) {
            FT_Size_RequestRec req = {FT_SIZE_REQUEST_TYPE_REAL_DIM, 0, (FT_Long)requestedHeight_ * 64, 0, 0};
            err = FT_Request_Size(face, &req);
        } else {
            err = FT_Set_Pixel_Sizes(face, 0, (FT_UInt)-requestedHeight_);
        }
        if (err != 0 && face->num_fixed_sizes > 0) err = FT_Select_Size(face, 0);
        if (err != 0) {
            FT_Done_Face(face);
            return nullptr;
        }
        return face;
    }

    // The face that has a glyph for `c`: ours, or a fallback fontconfig finds
    // for that character (kana and kanji, for instance), or ours again.
    size_t FaceFor(uint32_t c) {
        // Any face already open that maps c to a glyph wins, the requested face first.
        for (size_t i = 0; i < faces_.size(); ++i)
            if (FT_Get_Char_Index(faces_[i], c) != 0) return i;
        // noFace_ caches misses, so fontconfig is queried at most once per code point.
        if (faces_.size() > kMaxFallbackFaces || noFace_.count(c)) return 0;
        FcLookup(c);
        // Rechecked from index 1, because face 0 was already shown to lack c and FcLookup adds at
        // most one face.
        for (size_t i = 1; i < faces_.size(); ++i)
            if (FT_Get_Char_Index(faces_[i], c) != 0) return i;
        noFace_.insert(c);
        return 0;
    }

    // Adds the face fontconfig picks for a character none of ours has.
    void FcLookup(uint32_t c) {
        // Builds a pattern asking for a scalable font that covers c, applies the configuration and
        // default substitutions, and takes fontconfig's best match. The pattern and charset are
        // freed whether or not a match is found.
        FcPattern* pattern = FcPatternCreate();
        FcCharSet* set = FcCharSetCreate();
        if (!pattern || !set) {
            if (pattern) FcPatternDestroy(pattern);
            if (set) FcCharSetDestroy(set);
            return;
        }
        FcCharSetAddChar(set, c);
        FcPatternAddCharSet(pattern, FC_CHARSET, set);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        FcCharSetDestroy(set);
        if (!match) return;
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            std::string path = reinterpret_cast<const char*>(file);
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
            // A file already tried, including the primary face's, is not reopened. A match that
            // adds nothing leaves FaceFor to record the miss.
            if (triedFiles_.insert(path).second)
                if (FT_Face face = OpenFace(path, index)) faces_.push_back(face);
        }
        FcPatternDestroy(match);
    }

    // Returns a reference into glyphs_. Element references in an unordered_map stay valid across
    // inserts, so it stays usable while later glyphs are added.
    const Glyph& GlyphFor(uint32_t c) {
        auto it = glyphs_.find(c);
        if (it != glyphs_.end()) return it->second;
        Glyph g;
        // Control codes and DEL get a zero advance and no face lookup. The advance is rounded from
        // 26.6: 600 gives (600 + 32) >> 6 = 9 pixels.
        if (c >= 0x20 && c != 0x7F) {
            g.face = FaceFor(c == '\t' ? ' ' : c);
            FT_Face face = faces_[g.face];
            if (FT_Load_Char(face, c == '\t' ? ' ' : c, FT_LOAD_DEFAULT) == 0) {
                g.advance = (int)((face->glyph->advance.x + 32) >> 6);
                if (c == '\t') g.advance *= 8;
            }
        }
        return glyphs_.emplace(c, g).first->second;
    }

    // Renders the glyph into the atlas's memory copy. False when the atlas is full.
    bool Place(uint32_t c, Glyph& g) {
        // Control codes and glyphs already in the atlas need nothing. A glyph that fails to load,
        // or has another pixel mode, still counts as success: it stays unplaced and is not drawn.
        if (c < 0x20 || c == 0x7F || c == '\t' || g.placed) return true;
        FT_Face face = faces_[g.face];
        FT_Int32 flags = FT_LOAD_RENDER | (monochrome_ ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
        if (FT_Load_Char(face, c, flags) != 0) return true;  // nothing to draw for it
        const FT_Bitmap& bm = face->glyph->bitmap;
        if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.pixel_mode != FT_PIXEL_MODE_MONO) return true;
        g.left = face->glyph->bitmap_left;
        g.top = face->glyph->bitmap_top;
        // Clamped so that one glyph, with a gap on each side, always fits in an empty atlas.
        g.width = std::min((int)bm.width, kAtlasSize - 2 * kGap);
        g.height = std::min((int)bm.rows, kAtlasSize - 2 * kGap);
        if (g.width == 0 || g.height == 0) return true;

        // Shelf packing: glyphs fill a row left to right, and when one would pass the right edge,
        // the pen wraps to a new row below the tallest glyph so far. With penX_ at 500, a 12-wide
        // glyph gives 500 + 12 + 1 = 513 > 512, so it starts the next row.
        if (penX_ + g.width + kGap > kAtlasSize) {
            penX_ = kGap;
            penY_ += rowHeight_ + kGap;
            rowHeight_ = 0;
        }
        // Only running out of rows reports the atlas as full; the caller then resets it.
        if (penY_ + g.height + kGap > kAtlasSize) return false;
        g.atlasX = penX_;
        g.atlasY = penY_;
        penX_ += g.width + kGap;
        rowHeight_ = std::max(rowHeight_, g.height);

        for (int y = 0; y < g.height; ++y) {
            const unsigned char* row = bm.buffer + (ptrdiff_t)y * bm.pitch;
            uint32_t* dst = &atlasPixels_[(size_t)(g.atlasY + y) * kAtlasSize + g.atlasX];
            for (int x = 0; x < g.width; ++x) {
                // Coverage becomes alpha over white, so modulating with the vertex colour tints
                // the text. Monochrome bitmaps pack eight pixels per byte, most significant bit
                // first, and each pixel maps to 0 or 255.
                unsigned coverage = bm.pixel_mode == FT_PIXEL_MODE_GRAY
                                        ? row[x]
                                        : ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255u;
                dst[x] = coverage << 24 | 0x00FFFFFF;
            }
        }
        g.placed = true;
        atlasDirty_ = true;
        return true;
    }

    // Clears every glyph's place but keeps the advances, so layouts already made stay valid and
    // Place renders glyphs again on demand.
    void ResetAtlas() {
        std::fill(atlasPixels_.begin(), atlasPixels_.end(), 0x00FFFFFFu);
        for (auto& entry : glyphs_) entry.second.placed = false;
        penX_ = penY_ = kGap;
        rowHeight_ = 0;
        atlasDirty_ = true;
    }

    // Uses glyphs_[c], which layout has already filled through GlyphFor, and stops at the first
    // glyph that does not fit.
    bool PlaceAll(const TextLayout& layout) {
        for (const TextLine& line : layout.lines)
            for (uint32_t c : line.codepoints)
                if (!Place(c, glyphs_[c])) return false;
        return true;
    }

    // Creates the managed A8R8G8B8 texture on first use, places this text's glyphs, and uploads
    // the whole CPU copy when anything changed.
    bool PrepareAtlas(const TextLayout& layout) {
        if (!atlas_) {
            if (FAILED(device_->CreateTexture(kAtlasSize, kAtlasSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                              &atlas_, nullptr)))
                return false;
            atlasPixels_.assign((size_t)kAtlasSize * kAtlasSize, 0x00FFFFFFu);
            penX_ = penY_ = kGap;
        }
        if (!PlaceAll(layout)) {
            // Full: start over with only this text's glyphs; what still does not fit is left out.
            ResetAtlas();
            // A second failure is ignored. Glyphs that still do not fit stay unplaced, and Draw
            // skips them while keeping their advance.
            PlaceAll(layout);
        }
        if (atlasDirty_) {
            D3DLOCKED_RECT locked;
            if (FAILED(atlas_->LockRect(0, &locked, nullptr, 0))) return false;
            // Copied row by row, because the locked Pitch can be wider than 512 texels of 4 bytes.
            for (int y = 0; y < kAtlasSize; ++y)
                std::memcpy(static_cast<BYTE*>(locked.pBits) + (size_t)y * locked.Pitch,
                            &atlasPixels_[(size_t)y * kAtlasSize], kAtlasSize * 4);
            atlas_->UnlockRect(0);
            atlasDirty_ = false;
        }
        return true;
    }

    void Draw(const TextLayout& layout, const RECT& area, DWORD format, D3DCOLOR color) {
        // If the atlas cannot be created or locked, nothing is drawn.
        if (!PrepareAtlas(layout)) return;
        const bool clip = !(format & DT_NOCLIP);
        std::vector<TextVertex>& v = vertices_;
        v.clear();
        for (const TextLine& line : layout.lines) {
            int penX = line.left;
            // Lines are placed by their top edge, so the baseline sits ascent_ below it, and each
            // glyph's box hangs from the baseline by its bitmap top.
            const int baseline = line.top + ascent_;
            for (uint32_t c : line.codepoints) {
                const Glyph& g = glyphs_[c];
                if (g.placed) {
                    float x0 = (float)(penX + g.left), y0 = (float)(baseline - g.top);
                    float x1 = x0 + (float)g.width, y1 = y0 + (float)g.height;
                    float u0 = (float)g.atlasX / kAtlasSize, v0 = (float)g.atlasY / kAtlasSize;
                    float u1 = (float)(g.atlasX + g.width) / kAtlasSize,
                          v1 = (float)(g.atlasY + g.height) / kAtlasSize;
                    if (!clip || ClipQuad(area, x0, y0, x1, y1, u0, v0, u1, v1))
                        AddQuad(x0, y0, x1, y1, u0, v0, u1, v1, color);
                }
                penX += g.advance;
            }
        }
        if (v.empty()) return;

        // Each state is restored only if reading it succeeded. A device that cannot report a state
        // keeps the value set here.
        DWORD savedRender[std::size(kRenderStates)], savedStage[std::size(kStageStates)],
            savedSampler[std::size(kSamplerStates)];
        bool haveRender[std::size(kRenderStates)], haveStage[std::size(kStageStates)],
            haveSampler[std::size(kSamplerStates)];
        for (size_t i = 0; i < std::size(kRenderStates); ++i)
            haveRender[i] = SUCCEEDED(device_->GetRenderState(kRenderStates[i], &savedRender[i]));
        for (size_t i = 0; i < std::size(kStageStates); ++i)
            haveStage[i] = SUCCEEDED(device_->GetTextureStageState(0, kStageStates[i], &savedStage[i]));
        for (size_t i = 0; i < std::size(kSamplerStates); ++i)
            haveSampler[i] = SUCCEEDED(device_->GetSamplerState(0, kSamplerStates[i], &savedSampler[i]));
        IDirect3DBaseTexture9* savedTexture = nullptr;
        const bool haveTexture = SUCCEEDED(device_->GetTexture(0, &savedTexture));
        DWORD savedFvf = 0;
        const bool haveFvf = SUCCEEDED(device_->GetFVF(&savedFvf));

        // Blending by source alpha, with depth, stencil, fog, lighting and culling off, lets the
        // quads land as given. Clamped point sampling keeps each glyph to its own texels.
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device_->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        device_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device_->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        device_->SetRenderState(D3DRS_LIGHTING, FALSE);
        device_->SetRenderState(D3DRS_FOGENABLE, FALSE);
        device_->SetRenderState(D3DRS_STENCILENABLE, FALSE);
        device_->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
        device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        device_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        device_->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        device_->SetTexture(0, atlas_);
        device_->SetFVF(kTextFvf);

        // Each quad adds six vertices, so vertices / 3 is the triangle count.
        device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (UINT)(v.size() / 3), v.data(), sizeof(TextVertex));

        for (size_t i = 0; i < std::size(kRenderStates); ++i)
            if (haveRender[i]) device_->SetRenderState(kRenderStates[i], savedRender[i]);
        for (size_t i = 0; i < std::size(kStageStates); ++i)
            if (haveStage[i]) device_->SetTextureStageState(0, kStageStates[i], savedStage[i]);
        for (size_t i = 0; i < std::size(kSamplerStates); ++i)
            if (haveSampler[i]) device_->SetSamplerState(0, kSamplerStates[i], savedSampler[i]);
        if (haveTexture) {
            device_->SetTexture(0, savedTexture);
            if (savedTexture) savedTexture->Release();  // GetTexture added a reference
        }
        if (haveFvf) device_->SetFVF(savedFvf);
    }

    // Trims a quad to the rectangle and moves its texture coordinates by the same fraction, so the
    // visible part keeps its texels. For x 8..18 with u 0.10..0.20 (0.01 per pixel), a left edge
    // of 10 gives x 10..18 and u 0.12..0.20. Returns false when the quad lies wholly outside.
    static bool ClipQuad(const RECT& r, float& x0, float& y0, float& x1, float& y1, float& u0, float& v0,
                         float& u1, float& v1) {
        const float l = (float)r.left, t = (float)r.top, rr = (float)r.right, b = (float)r.bottom;
        if (x1 <= l || x0 >= rr || y1 <= t || y0 >= b) return false;
        const float du = (u1 - u0) / (x1 - x0), dv = (v1 - v0) / (y1 - y0);
        if (x0 < l) u0 += (l - x0) * du, x0 = l;
        if (x1 > rr) u1 -= (x1 - rr) * du, x1 = rr;
        if (y0 < t) v0 += (t - y0) * dv, y0 = t;
        if (y1 > b) v1 -= (y1 - b) * dv, y1 = b;
        return true;
    }

    void AddQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                 D3DCOLOR color) {
        // Direct3D 9 samples pixel centres at integer coordinates, so edges sit half a pixel before them.
        x0 -= 0.5f, y0 -= 0.5f, x1 -= 0.5f, y1 -= 0.5f;
        const TextVertex a{x0, y0, 0, 1, color, u0, v0}, b{x1, y0, 0, 1, color, u1, v0},
            c{x1, y1, 0, 1, color, u1, v1}, d{x0, y1, 0, 1, color, u0, v1};
        // Two triangles, a-b-c and a-c-d, share a diagonal. Draw turns culling off, so their
        // winding does not matter.
        vertices_.insert(vertices_.end(), {a, b, c, a, c, d});
    }

    std::atomic<ULONG> refs_{1};
    IDirect3DDevice9* device_;
    FT_Library library_ = nullptr;
    std::vector<FT_Face> faces_;  // [0] is the face asked for; the rest are fallbacks
    // Font files already opened or rejected, so no fontconfig match makes the font reopen one.
    std::unordered_set<std::string> triedFiles_;
    // Code points for which no open face and no new fallback had a glyph; they are not looked up
    // again.
    std::unordered_set<uint32_t> noFace_;
    int requestedHeight_ = 16;
    int lineHeight_ = 16;
    int ascent_ = 12;
    bool bold_ = false, italic_ = false, monochrome_ = false;
    std::unordered_map<uint32_t, Glyph> glyphs_;
    IDirect3DTexture9* atlas_ = nullptr;
    // CPU copy of the 512 × 512 ARGB atlas, uploaded whenever atlasDirty_ is set.
    std::vector<uint32_t> atlasPixels_;
    // Next free spot in the current atlas row, and the height of that row's tallest glyph.
    int penX_ = kGap, penY_ = kGap, rowHeight_ = 0;
    bool atlasDirty_ = false;
    // Reused between draws, so the vertex list is not reallocated each time.
    std::vector<TextVertex> vertices_;
};

}  // namespace
}  // namespace d3dx9

HRESULT D3DXCreateFontA(LPDIRECT3DDEVICE9 device, INT height, UINT width, UINT weight, UINT mipLevels,
                        BOOL italic, DWORD charSet, DWORD outputPrecision, DWORD quality,
                        DWORD pitchAndFamily, LPCSTR faceName, LPD3DXFONT* font) {
    (void)width, (void)mipLevels, (void)charSet, (void)outputPrecision, (void)pitchAndFamily;
    // The out pointer is cleared first, so the caller sees null on every failure path that has
    // one.
    if (font) *font = nullptr;
    if (!device || !font) return D3DERR_INVALIDCALL;
    // The arguments that FreeType cannot show (charset, precision, pitch) are
    // still what a caller asked for; a recording device keeps them.
    if (d3d9rec::IsRecording(device))
        d3d9rec::LogCall("D3DXCreateFontA", height, width, weight, mipLevels, italic, charSet,
                         outputPrecision, quality, pitchAndFamily, faceName);
    // An Init failure is cleaned up through Release, which drops the only reference and runs the
    // destructor.
    auto* f = new (std::nothrow) d3dx9::Font(device);
    if (!f) return E_OUTOFMEMORY;
    HRESULT hr = f->Init(height, weight, italic, quality, faceName);
    if (FAILED(hr)) {
        f->Release();
        return hr;
    }
    *font = f;
    return D3D_OK;
}
