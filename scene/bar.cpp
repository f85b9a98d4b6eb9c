/*
 * Builds named horizontal gauges, each from three CScene2D quads, and keeps them in a static map
 * keyed by name. Create builds and registers a bar. AddValue finds a bar by name and changes the
 * width of its value quad. UpdateAll and DrawAll drive every registered bar, and UninitAll tears
 * them all down. Each Update ends with UpdateLag, which pulls the middle quad toward the value
 * quad, so a drop shows as a band that shrinks over several frames.
 */
#include "scene/bar.h"

#include "platform/win32/win_assert.h"

// Owns every bar made by Create; names are the only handle AddValue accepts, so each must be
// unique.
std::unordered_map<std::string, CBar2D*> CBar2D::umapBar2D;

// A bar built here has null quads; Create is what makes it usable.
CBar2D::CBar2D() : m_strName(), m_pScene{nullptr, nullptr, nullptr}, m_max(0.0f), m_pos(0.0f, 0.0f, 0.0f) {}

CBar2D::~CBar2D() {}

// Order matters: size and position are set before MakeVertex, so the vertices match them; colours
// are applied after the loop.
CBar2D* CBar2D::Create(float x, float y, float w, float h, int r, int g, int b, int a, float max,
                       std::string strName, int priority) {
    ASSERT_MSG(umapBar2D.count(strName) == 0, "umapBar2Dに既に同名のパスが存在します");

    CBar2D* bar = new CBar2D;
    bar->m_max = max;
    bar->m_pos = D3DXVECTOR3(x, y, 0.0f);
    bar->m_strName = strName;

    for (int i = 0; i < 3; i++) {
        CScene2D* quad = new CScene2D(priority);
        bar->m_pScene[i] = quad;
        quad->Init();
        quad->SetSize(D3DXVECTOR3(w, h, 0.0f));
        quad->SetPos(D3DXVECTOR3(x, y, 0.0f));
        quad->MakeVertex();
    }

    // A rim 2 pixels wide shows around the bars.
    bar->m_pScene[0]->SetSize(D3DXVECTOR3(w + 2.0f, h + 2.0f, 0.0f));

    // Frame is the colour at 1 percent and the lag quad at half; for r = 200 that is 2, 100 and
    // 200.
    bar->m_pScene[0]->SetColor((int)((float)r * 0.01f), (int)((float)g * 0.01f), (int)((float)b * 0.01f), a);
    bar->m_pScene[1]->SetColor((int)((float)r * 0.5f), (int)((float)g * 0.5f), (int)((float)b * 0.5f), a);
    bar->m_pScene[2]->SetColor(r, g, b, a);

    // Registration is what lets AddValue, UpdateAll, DrawAll and UninitAll reach the bar.
    umapBar2D[strName] = bar;
    return bar;
}

// Names that are not registered are ignored without a report.
void CBar2D::AddValue(float value, std::string name) {
    auto it = umapBar2D.find(name);
    if (it == umapBar2D.end() || it->second == nullptr) return;
    CBar2D* bar = it->second;
    // A bar without a range has no scale to move by.
    if (bar->m_max == 0.0f) return;

    CScene2D* frame = bar->m_pScene[0];
    CScene2D* lag = bar->m_pScene[1];
    CScene2D* fill = bar->m_pScene[2];
    const D3DXVECTOR3 frameSize = *frame->GetSize();
    const D3DXVECTOR3 valueSize = *fill->GetSize();
    // The step is scaled to the frame's width, not w; for w = 100 the frame is 102, so with max
    // 100 a value of -10 gives a delta of -10.2.
    const float delta = value * frameSize.x / bar->m_max;

    // Filling to the frame or beyond snaps both the lag and value quads to the frame at once.
    if (valueSize.x + delta >= frameSize.x) {
        lag->SetSize(frameSize);
        lag->SetPos(bar->m_pos);
        fill->SetSize(frameSize);
        fill->SetPos(bar->m_pos);
    } else if (valueSize.x + delta <= 0.0f) {
        const D3DXVECTOR3 empty(0.0f, frameSize.y, 0.0f);
        lag->SetSize(empty);
        lag->SetPos(bar->m_pos);
        fill->SetSize(empty);
        fill->SetPos(bar->m_pos);
    } else {
        // Growing the half width and the centre alike keeps the left edge in place.
        fill->AddSize(D3DXVECTOR3(delta, 0.0f, 0.0f));
        // In this branch the lag quad is left alone; UpdateLag decides whether it follows.
        fill->AddPos(D3DXVECTOR3(delta, 0.0f, 0.0f));
    }
}

void CBar2D::UpdateAll() {
    for (auto& entry : umapBar2D) {
        if (entry.second != nullptr) entry.second->Update();
    }
}

void CBar2D::DrawAll() {
    for (auto& entry : umapBar2D) {
        if (entry.second != nullptr) entry.second->Draw();
    }
}

// Each bar is uninitialised before it is deleted; clearing the map lets the same names be used
// again by Create.
void CBar2D::UninitAll() {
    for (auto& entry : umapBar2D) {
        if (entry.second == nullptr) continue;
        entry.second->Uninit();
        delete entry.second;
    }
    umapBar2D.clear();
}

void CBar2D::Init() {
    for (CScene2D* quad : m_pScene) {
        if (quad != nullptr) quad->Init();
    }
}

void CBar2D::Uninit() {
    for (CScene2D* quad : m_pScene) {
        if (quad != nullptr) quad->Uninit();
    }
}

// The lag step runs after the quads' own updates, so it reads the sizes AddValue set this frame.
void CBar2D::Update() {
    for (CScene2D* quad : m_pScene) {
        if (quad != nullptr) quad->Update();
    }
    UpdateLag();
}

void CBar2D::Draw() {
    for (CScene2D* quad : m_pScene) {
        if (quad != nullptr) quad->Draw();
    }
}

// The lag quad snaps to the value quad when the value is wider or within 0.5 of it, so it lags
// only while shrinking. For example, with a lag width of 50, a value of 49.6 snaps it, while 49
// shrinks it to 49.5.
void CBar2D::UpdateLag() {
    CScene2D* lag = m_pScene[1];
    CScene2D* fill = m_pScene[2];
    if (lag == nullptr || fill == nullptr) return;
    const float lagWidth = lag->GetSize()->x;
    const float valueWidth = fill->GetSize()->x;
    if (valueWidth >= lagWidth || valueWidth > lagWidth - 0.5f) {
        lag->SetSize(*fill->GetSize());
        lag->SetPos(*fill->GetPos());
    } else {
        // The right edge trails 1 pixel a frame; the left edge stays.
        lag->AddSize(D3DXVECTOR3(-0.5f, 0.0f, 0.0f));
        lag->AddPos(D3DXVECTOR3(-0.5f, 0.0f, 0.0f));
    }
}
