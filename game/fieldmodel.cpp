/*
 * Shared helpers for models that stand on the field: loading a model with its textures, adding
 * gravity to a velocity the caller owns, and snapping a model up onto a height field it has sunk
 * below.
 */
#include "game/fieldmodel.h"

#include "framework/manager.h"
#include "framework/modelmanager.h"
#include "framework/texmanager.h"
#include "platform/win32/win_api.h"
#include "scene/scene.h"
#include "scene/scenefield.h"

namespace fieldmodel {

namespace {

const int FIELD_TYPE = 8;
const float GRAVITY = 0.1f;

}  // namespace

void LoadModel(const std::string& file) {
    CModelManager* models = CManager::GetModelManager();
    CTexManager* textures = CManager::GetTexManager();
    // Without a model manager nothing is loaded; without a texture manager the loop still clears
    // empty names.
    if (!models) return;
    models->Load(file);

    // A model that is not cached has no materials (count -1) and nothing to do.
    D3DXMATERIAL* materials = models->GetMaterials(file);
    const int count = models->GetNumMaterials(file);
    for (int i = 0; materials && i < count; ++i) {
        LPSTR name = materials[i].pTextureFilename;
        if (name && lstrlenA(name) >= 1) {
            if (textures) textures->Load(name);
        } else {
            materials[i].pTextureFilename = nullptr;
        }
    }
}

void Fall(CScene& model, D3DXVECTOR3& move) {
    // Gravity goes in before the move, so a model at rest moves 0.1 down on its first frame and
    // 0.2 on the next.
    move.y -= GRAVITY;
    model.AddPos(move);
}

std::optional<float> Land(CScene& model, CScene& scene, D3DXVECTOR3& move) {
    if (scene.GetType() != FIELD_TYPE) return std::nullopt;
    CSceneField* field = dynamic_cast<CSceneField*>(&scene);
    if (!field) return std::nullopt;
    const D3DXVECTOR3 pos = *model.GetPos();
    const float height = field->GetHeight(pos, nullptr);
    // Only ground above the model lifts it; a model above the field keeps falling.
    if (height > pos.y) {
        model.SetPos(D3DXVECTOR3(pos.x, height, pos.z));
        move.y = 0.0f;
        return height;
    }
    return std::nullopt;
}

}  // namespace fieldmodel
