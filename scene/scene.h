// Base of every drawable, and the registry of priority lists that owns them.
#pragma once

#include <list>

#include "platform/d3d9/d3d9_api.h"
#include "platform/d3dx9/d3dx9_math.h"

constexpr int MAX_SCENE_PRIORITY = 8;

// Abstract: concrete scenes implement the four lifecycle calls, and every instance is owned by the
// priority list it joins on construction.
class CScene {
public:
    // An out-of-range priority is asserted and clamped into 0..MAX_SCENE_PRIORITY - 1.
    explicit CScene(int priority);

    virtual void Init() = 0;
    virtual void Uninit() = 0;
    virtual void Update() = 0;
    virtual void Draw() = 0;
    // The lists delete scenes through this base; the concrete destructor runs first.
    virtual ~CScene();

    static void UpdatePriority(int priority);
    static void DrawPriority(int priority);
    static void UpdateAll();
    static void DrawAll();
    static void ReleaseAll();
    static void ReleaseType(const int& type);
    static std::list<CScene*>* GetList(int priority);

    void SetPos(const D3DXVECTOR3& pos) { m_pos = pos; }
    void SetRot(const D3DXVECTOR3& rot) { m_rot = rot; }
    void SetScale(const D3DXVECTOR3& scale) { m_scale = scale; }
    void SetSize(const D3DXVECTOR3& size) { m_size = size; }
    void AddPos(const D3DXVECTOR3& pos) { m_pos += pos; }
    void AddRot(const D3DXVECTOR3& rot) { m_rot += rot; }
    void AddSize(const D3DXVECTOR3& size) { m_size += size; }
    // These getters return pointers into the scene itself, so writing through them moves it
    // directly.
    D3DXVECTOR3* GetPos() { return &m_pos; }
    D3DXVECTOR3* GetRot() { return &m_rot; }
    D3DXVECTOR3* GetScale() { return &m_scale; }
    D3DXVECTOR3* GetSize() { return &m_size; }
    void SetColor(int r, int g, int b, int a) {
        m_r = r;
        m_g = g;
        m_b = b;
        m_a = a;
    }
    void SetType(int type) { m_type = type; }
    int GetType() { return m_type; }
    int GetKind() { return m_kind; }
    void SetLightOff(bool lightOff) { m_lightOff = lightOff; }
    bool GetLightOff() { return m_lightOff; }
    // Deferred removal: the scene is deleted at the next SortAndPurge of its list, after that
    // list's Update pass.
    void Release() { m_release = true; }

protected:
    LPDIRECT3DVERTEXBUFFER9 m_vtxBuff;
    D3DXVECTOR3 m_pos;
    D3DXVECTOR3 m_scale;
    D3DXVECTOR3 m_rot;
    D3DXVECTOR3 m_size;
    int m_r;
    int m_g;
    int m_b;
    int m_a;
    // Matched by ReleaseType; CSceneField sets 8.
    int m_type;
    // The shown constructors set 1 for CScene2D, 2 for CScene3D, 4 for CSceneCylinder and 5 for
    // CSceneField.
    int m_kind;
    // Changing it does not move the scene: list membership is fixed when the constructor pushes
    // it.
    int m_priority;
    bool m_lightOff;
    bool m_release;

private:
    static void SortAndPurge(std::list<CScene*>& list, const D3DXVECTOR3& eye);

    static std::list<CScene*> s_list[MAX_SCENE_PRIORITY];

    friend struct SceneTestAccess;
};
