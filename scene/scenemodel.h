// An .x model drawn from the caches, optionally hanging from a parent model.
#pragma once

#include <string>

#include "scene/scene.h"

class CSceneModel : public CScene {
public:
    explicit CSceneModel(int priority);
    ~CSceneModel() override;

    // The file name doubles as the model's name.
    static CSceneModel* Create(const D3DXVECTOR3& pos, const D3DXVECTOR3& rot, const D3DXVECTOR3& scale,
                               const std::string& file);
    static CSceneModel* Create(const D3DXVECTOR3& pos, const D3DXVECTOR3& rot, const D3DXVECTOR3& scale,
                               const std::string& file, std::string name);
    // Returns NULL when no kind 3 scene carries the name.
    static CSceneModel* Find(std::string name);
    // Null-safe: NULL in gives NULL out.
    static CSceneModel* GetParent(CSceneModel* model);

    void Load(std::string file);
    void SetFileName(std::string file) { m_strFileName = file; }
    std::string GetFileName() { return m_strFileName; }
    std::string GetName() { return m_strName; }
    void SetOffsetPos(const D3DXVECTOR3& offsetPos) { m_offsetPos = offsetPos; }
    void SetOffsetRot(const D3DXVECTOR3& offsetRot) { m_offsetRot = offsetRot; }
    // A link that would make the model its own ancestor is refused.
    void SetParent(CSceneModel* parent);

    // Walks model's parent chain but ends with this object's own rotation, not model's.
    D3DXMATRIX CalcRotation(CSceneModel* model);
    D3DXMATRIX CalcTranslation(CSceneModel* model);
    D3DXMATRIX CalcWorld(CSceneModel* model);

    void Init() override;
    void Uninit() override;
    void Update() override;
    void Draw() override;

protected:
    std::string m_strFileName;
    std::string m_strName;
    D3DXMATRIX m_mtxWorld;
    D3DXMATRIX m_mtxRot;
    D3DXMATRIX m_mtxTrans;
    D3DXMATRIX m_mtxScale;
    // Position in the parent's frame when there is a parent; added to the position when there is
    // none.
    D3DXVECTOR3 m_offsetPos;
    // Applied for this model and each ancestor below the root.
    D3DXVECTOR3 m_offsetRot;
    // Never deleted by this model; NULL for a root.
    CSceneModel* m_pParent;

    friend struct SceneTestAccess;
};
