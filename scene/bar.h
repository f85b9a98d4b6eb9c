// Horizontal gauge of three screen quads: frame, lagging bar and value bar.
#pragma once

#include <string>
#include <unordered_map>

#include "scene/scene2d.h"

// Gauge driven mostly through its static members; instances are made only by Create.
class CBar2D {
public:
    CBar2D();
    ~CBar2D();

    static CBar2D* Create(float x, float y, float w, float h, int r, int g, int b, int a, float max,
                          std::string strName, int priority);
    static void AddValue(float value, std::string name);
    static void UpdateAll();
    static void DrawAll();
    static void UninitAll();

    void Init();
    void Uninit();
    void Update();
    void Draw();
    void UpdateLag();

private:
    std::string m_strName;
    // Index 0 is the frame, 1 the lagging quad, 2 the value quad; Draw runs them in that order.
    CScene2D* m_pScene[3];
    // Value that fills the whole frame; zero makes AddValue ignore the bar.
    float m_max;
    // Create's x and y, used to reset the quads' position when the bar fills or empties.
    D3DXVECTOR3 m_pos;

    static std::unordered_map<std::string, CBar2D*> umapBar2D;

    friend struct SceneTestAccess;
};
