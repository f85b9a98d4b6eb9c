// Debug text overlay: named rows of numbers drawn over the finished frame,
// each row on its own text line with its own font.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/d3dx9/d3dx9_api.h"

class CDebugStr {
public:
    CDebugStr();
    ~CDebugStr();

    static void Add(int line, std::string name, std::vector<float> values);
    static void Set(std::string name, std::vector<float> vecVal);
    static void UpdateAll();
    static void DrawAll();
    static void ReleaseAll();

    void Init(int line, std::string name, std::vector<float> vecVal);
    void Update();
    void Draw();

    // The text the last Update built (what Draw draws).
    const std::string& GetText() const { return m_strText; }

private:
    // Clears the values, releases the font, deletes this row and nulls the
    // registry's pointer to it (`row`).
    void ReleaseRow(CDebugStr*& row);

    int m_line;
    int m_count;
    std::vector<float> m_vecVal;
    std::string m_strName;
    ID3DXFont* m_pFont;
    std::string m_strText;
};

// Every row by name; owns its rows (released only by CDebugStr::ReleaseAll).
extern std::unordered_map<std::string, CDebugStr*> umapDebugStr;
