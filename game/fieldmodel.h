// What the enemy and the falling object have in common: they are made and placed
// the same way, load their model's textures the same way, and fall onto the
// height field by the same rule. Each class keeps its own fields and passes its
// velocity in.
#pragma once

#include <optional>
#include <string>

#include "platform/d3dx9/d3dx9_math.h"

class CScene;

namespace fieldmodel {

// Loads the model and the textures its materials name; a material whose name is
// empty is left without one. A model that is not cached has nothing to load.
void LoadModel(const std::string& file);

// Unlike CSceneModel::Create, sets no offset position or rotation.
template <class Model>
Model* Create(const D3DXVECTOR3& pos, const D3DXVECTOR3& rot, const D3DXVECTOR3& scale,
              const std::string& file) {
    Model* model = new Model;
    model->Init();
    model->SetPos(pos);
    model->SetRot(rot);
    model->SetScale(scale);
    model->SetFileName(file);
    LoadModel(file);
    return model;
}

// Gravity into the velocity, then the move.
void Fall(CScene& model, D3DXVECTOR3& move);

// Where `scene` is a height field with ground above `model`, lifts the model onto
// it and ends its vertical velocity; gives the height it landed at.
std::optional<float> Land(CScene& model, CScene& scene, D3DXVECTOR3& move);

}  // namespace fieldmodel
