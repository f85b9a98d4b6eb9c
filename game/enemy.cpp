/*
 * Each frame the enemy may get a random horizontal push, turns its heading by the side that push
 * falls on, may hop, loses horizontal speed to friction, then falls and lands through fieldmodel;
 * while scanning the scene lists it hops again near the player's car.
 */
#include "game/enemy.h"

#include <cmath>
#include <cstdlib>
#include <list>

#include "game/car.h"
#include "game/fieldmodel.h"
#include "game/player.h"
#include "scene/scene.h"

namespace {

const int ENEMY_PRIORITY = 4;
const int ENEMY_TYPE = 2;
const int BODY_TYPE = 1;
// A push of 5 drops to 4 after one frame and to about 1.6 after five.
const float FRICTION = 0.8f;
const float PUSH = 5.0f;
const float HOP = 1.0f;
const float TURN = 0.06283185f;    // π/50
const float NEAR_CAR_SQ = 100.0f;  // within 10 units of the player's car

}  // namespace

CEnemy::CEnemy() : CSceneModel(ENEMY_PRIORITY), m_move(0.0f, 0.0f, 0.0f), m_friction(FRICTION) {
    SetType(ENEMY_TYPE);
}

CEnemy::~CEnemy() {}

CEnemy* CEnemy::Create(const D3DXVECTOR3& pos, const D3DXVECTOR3& rot, const D3DXVECTOR3& scale,
                       const std::string& file) {
    return fieldmodel::Create<CEnemy>(pos, rot, scale, file);
}

void CEnemy::Init() {
    CSceneModel::Init();
    m_move = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

void CEnemy::Uninit() { CSceneModel::Uninit(); }

void CEnemy::Update() {
    CSceneModel::Update();

    D3DXVECTOR3 push(0.0f, 0.0f, 0.0f);
    // This fires on about one frame in 200; x and z use separate draws, so the push has no fixed
    // length.
    if (rand() % 200 == 0) {
        const float angleX = static_cast<float>(rand() % 720) * 0.01f;
        const float angleY = static_cast<float>(rand() % 720) * 0.01f;
        push = D3DXVECTOR3(cosf(angleX) * PUSH, 0.0f, sinf(angleY) * PUSH);
        m_move += push;
    }

    // Turn the heading away from the side the push points to.
    const float yaw = GetRot()->y;
    // On frames without a push the cross product is zero and the heading stays. Example: yaw 0 and
    // push (5, 0) give -5, side 2, and a turn by -TURN.
    const int side = LineSide(0.0f, 0.0f, sinf(yaw), cosf(yaw), push.x, push.z);
    if (side == 1) {
        AddRot(D3DXVECTOR3(0.0f, TURN, 0.0f));
    } else if (side == 2) {
        AddRot(D3DXVECTOR3(0.0f, -TURN, 0.0f));
    }

    if (rand() % 180 == 0) m_move += D3DXVECTOR3(0.0f, HOP, 0.0f);

    m_move.x *= m_friction;
    m_move.z *= m_friction;
    fieldmodel::Fall(*this, m_move);

    for (int priority = 0; priority < MAX_SCENE_PRIORITY; ++priority) {
        for (CScene* scene : *CScene::GetList(priority)) {
            fieldmodel::Land(*this, *scene, m_move);
            if (scene->GetType() != BODY_TYPE) continue;
            // Any car body wakes the test, but the distance is always to the player's car.
            CCar* car = CCar::GetCar(CPlayer::GetName());
            if (!car) continue;
            const D3DXVECTOR3 diff = *GetPos() - *car->GetPos();
            // Comparing squared lengths spares a root: a gap of (6, 0, 8) gives 100 and still
            // hops.
            if (D3DXVec3LengthSq(&diff) <= NEAR_CAR_SQ) m_move.y += HOP;
        }
    }
}

void CEnemy::Draw() { CSceneModel::Draw(); }

int CEnemy::LineSide(float ax, float az, float bx, float bz, float px, float pz) {
    // This is the sign of the x–z cross product of a→b and a→p.
    const float cross = (bx - ax) * (pz - az) - (px - ax) * (bz - az);
    if (cross > 0.0f) return 1;
    if (cross < 0.0f) return 2;
    return 0;
}
