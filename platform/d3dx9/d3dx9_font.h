// ID3DXFont over FreeType, with the face chosen by fontconfig. Glyphs are
// rendered on demand into one texture atlas per font and drawn as
// pre-transformed textured quads. On a recording device the font draws
// nothing and logs its DrawTextA call instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx9/d3dx9_api.h"

namespace d3dx9 {

// Where fontconfig finds a face: the family asked for when it is installed,
// else a monospace face. False when no usable face exists at all.
bool FindFontFile(const std::string& family, bool bold, bool italic, std::string& path, int& index);

// UTF-8 to code points; a malformed sequence yields U+FFFD and resynchronises.
std::vector<uint32_t> DecodeUtf8(const char* text, size_t length);

// One line of a DrawTextA layout: its code points and its left edge.
struct TextLine {
    std::vector<uint32_t> codepoints;
    int left = 0;
    int top = 0;
    int width = 0;
};

struct TextLayout {
    std::vector<TextLine> lines;
    int width = 0;   // widest line
    int height = 0;  // lines * line height
};

// Splits `codepoints` into lines ("\n", "\r\n" or "\r"; none with
// DT_SINGLELINE) and places them in `rect` by the DT_ alignment flags.
// `advance` gives each code point's advance in pixels.
template <class Advance>
TextLayout LayoutText(const std::vector<uint32_t>& codepoints, const RECT& rect, DWORD format, int lineHeight,
                      Advance advance) {
    TextLayout layout;
    layout.lines.emplace_back();
    for (size_t i = 0; i < codepoints.size(); ++i) {
        uint32_t c = codepoints[i];
        if (c == '\r' || c == '\n') {
            if (format & DT_SINGLELINE) continue;
            if (c == '\r' && i + 1 < codepoints.size() && codepoints[i + 1] == '\n') ++i;
            layout.lines.emplace_back();
            continue;
        }
        layout.lines.back().codepoints.push_back(c);
        layout.lines.back().width += advance(c);
    }
    layout.height = (int)layout.lines.size() * lineHeight;
    int top = rect.top;
    if (format & DT_BOTTOM)
        top = rect.bottom - layout.height;
    else if (format & DT_VCENTER)
        top = rect.top + (rect.bottom - rect.top - layout.height) / 2;
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        TextLine& line = layout.lines[i];
        layout.width = line.width > layout.width ? line.width : layout.width;
        line.top = top + (int)i * lineHeight;
        if (format & DT_RIGHT)
            line.left = rect.right - line.width;
        else if (format & DT_CENTER)
            line.left = rect.left + (rect.right - rect.left - line.width) / 2;
        else
            line.left = rect.left;
    }
    return layout;
}

}  // namespace d3dx9
