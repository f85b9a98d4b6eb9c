/*
 * Keeps named rows of numbers in the global registry and draws each row as text over the frame.
 * Add makes a row and replaces any earlier row of the same name, and Set overwrites a registered
 * row's values in place. UpdateAll rebuilds each row's text from its values, and DrawAll draws
 * that text with the row's own font, so a value set after UpdateAll shows only on the next frame.
 * ReleaseAll frees every row and empties the registry.
 */
#include "framework/debugstr.h"

#include <algorithm>

#include "framework/renderer.h"
#include "platform/win32/win_assert.h"

std::unordered_map<std::string, CDebugStr*> umapDebugStr;

namespace {
// Number of text lines a row's text walks through; a row whose line is 20 or more never has its
// name and values placed in its text.
constexpr int kLines = 20;
}  // namespace

CDebugStr::CDebugStr() : m_line(0), m_count(0), m_pFont(nullptr) {}

CDebugStr::~CDebugStr() {}

void CDebugStr::Add(int line, std::string name, std::vector<float> values) {
    CDebugStr* row = new CDebugStr();
    auto it = umapDebugStr.find(name);
    // ReleaseRow nulls this map entry through the reference, and the next line then points it at
    // the new row.
    if (it != umapDebugStr.end() && it->second) it->second->ReleaseRow(it->second);
    umapDebugStr[name] = row;
    row->Init(line, name, values);
}

void CDebugStr::Set(std::string name, std::vector<float> vecVal) {
    auto it = umapDebugStr.find(name);
    if (it == umapDebugStr.end() || !it->second) return;
    ASSERT_EXPR(!vecVal.empty() && "値が空です");
    CDebugStr* row = it->second;
    // Fewer values than the row holds change only as many as were given.
    const size_t n = std::min<size_t>((size_t)std::max(row->m_count, 0), vecVal.size());
    for (size_t i = 0; i < n; ++i) row->m_vecVal[i] = vecVal[i];
}

void CDebugStr::UpdateAll() {
    for (auto& entry : umapDebugStr)
        if (entry.second) entry.second->Update();
}

void CDebugStr::DrawAll() {
    for (auto& entry : umapDebugStr)
        if (entry.second) entry.second->Draw();
}

void CDebugStr::ReleaseAll() {
    for (auto it = umapDebugStr.begin(); it != umapDebugStr.end();) {
        if (it->second) it->second->ReleaseRow(it->second);
        // Erasing through the iterator that erase returns keeps the walk valid while entries
        // leave.
        it = umapDebugStr.erase(it);
    }
    umapDebugStr.clear();
}

void CDebugStr::ReleaseRow(CDebugStr*& row) {
    m_vecVal.clear();
    if (m_pFont) {
        m_pFont->Release();
        m_pFont = nullptr;
    }
    // After this no member may be touched; nulling the caller's pointer by reference keeps the
    // registry from holding a freed row.
    delete this;
    row = nullptr;
}

void CDebugStr::Init(int line, std::string name, std::vector<float> vecVal) {
    ASSERT_EXPR(!vecVal.empty() && "値が空です");
    m_line = line;
    m_count = (int)vecVal.size();
    m_strName = name;
    m_vecVal.insert(m_vecVal.end(), vecVal.begin(), vecVal.end());
    // Each row creates its own font here, and ReleaseRow is what releases it.
    D3DXCreateFontA(CRenderer::GetDevice(), 18, 0, 0, 0, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Terminal", &m_pFont);
}

void CDebugStr::Update() {
    std::string text;
    for (int i = 0; i < kLines; ++i) {
        if (i == m_line) {
            text += m_strName;
            text += ": ";
            for (int v = 0; v < m_count; ++v) {
                if (v > 0) text += ", ";
                text += std::to_string(m_vecVal[v]);
            }
        }
        if (i >= 1) text += "\n";
    }
    m_strText = text;
}

void CDebugStr::Draw() {
    // A row whose font could not be made has nothing to draw with.
    if (!m_pFont) return;
    // Text starts 20 pixels down and is clipped to 800 by 600; 0xFFFFFF00 is opaque yellow in the
    // ARGB colour format.
    RECT rect = {0, 20, 800, 600};
    m_pFont->DrawTextA(nullptr, m_strText.c_str(), -1, &rect, DT_LEFT, 0xFFFFFF00);
}
