/*
 * Drives a car made of one body model and four tyre models parented to the body, and keeps every
 * car in a static map by name. Accelerate, Reverse, Coast and the steering methods change the
 * shared motion state (m_move, m_steer, m_yawSpeed, m_rot.y); Update then applies gravity, limits
 * speed and yaw, lifts the car onto any field below it, moves it, and passes the result to the
 * models, the camera and the sound listener. Steering decays in Update and more strongly in Coast,
 * so the wheel returns to centre when it is not held.
 */
#include "game/car.h"

#include <cmath>
#include <list>

#include "framework/camera.h"
#include "framework/manager.h"
#include "scene/scene.h"
#include "scene/scenefield.h"
#include "scene/scenemodel.h"
#include "sound/wwise.h"

// Tyre offsets from the body; the x sign is mirrored for the left tyres, and forward is negative
// z.
const D3DXVECTOR3 TIRE_OFFSET_FRONT(0.33f, 0.38f, -0.67f);
const D3DXVECTOR3 TIRE_OFFSET_REAR(0.33f, 0.38f, 0.52f);

// Owns the cars: Create replaces by name and ReleaseAll deletes them all.
std::unordered_map<std::string, CCar*> CCar::umapCar;

namespace {

// All amounts are per 16 ms frame.
const float GRAVITY = 0.1f;
// Per frame: 0.95 in Update and a further 0.9 in Coast.
const float STEER_DECAY_UPDATE = 0.95f;
const float STEER_DECAY_COAST = 0.9f;
const float MAX_SPEED = 1.0f;
const float STILL_SPEED = 0.001f;
const float MAX_YAW_SPEED = 0.04712389f;  // 3π/200
const float STEER_STEP = 0.003141593f;    // π/1000
// With grip 0.99 a coasting speed of 1.0 falls to 0.99 the next frame.
const float GRIP = 0.99f;
const float ROLLING_SPEED = 0.1f;
const float DRIVE_FORWARD = 0.03f;
const float DRIVE_BACK_X = 0.015f;
const float DRIVE_BACK_Z = 0.005f;
const float HEADING_DAMP = 0.00001f;
const float YAW_DAMP_DRIVE = 0.3f;
const float YAW_DAMP_COAST = 0.7f;
const float LOOK_FOLLOW = 0.5f;
const float LOOK_AHEAD_DRIVE = 0.1f;
const float LOOK_AHEAD_COAST = 0.5f;
const float STEER_TO_TIRE = -10.0f;
const float CAMERA_SWING = -20.0f;
const float HALF_PI = D3DX_PI * 0.5f;
const int FIELD_TYPE = 8;
const int BODY_TYPE = 1;

// Moves the yaw speed towards zero by `amount`, never past it: the heading
// change for this frame.
float HeadingStep(float yawSpeed, float amount) {
    // For instance yaw 0.04 and amount 0.01 give 0.03, while yaw 0.005 and amount 0.01 give 0;
    // negatives mirror this.
    if (yawSpeed > 0.0f) {
        const float change = yawSpeed - amount;
        return change <= 0.0f ? 0.0f : change;
    }
    if (yawSpeed < 0.0f) {
        const float change = yawSpeed + amount;
        return change >= 0.0f ? 0.0f : change;
    }
    return 0.0f;
}

float HorizontalLength(float x, float z) { return sqrtf(x * x + z * z); }

}  // namespace

// Grip starts at GRIP and no other shown code changes it.
CCar::CCar()
    : m_pBody(nullptr),
      m_pTire{nullptr, nullptr, nullptr, nullptr},
      m_pos(0.0f, 0.0f, 0.0f),
      m_move(0.0f, 0.0f, 0.0f),
      m_rot(0.0f, 0.0f, 0.0f),
      m_yawSpeed(0.0f),
      m_steer(0.0f),
      m_grip(GRIP),
      m_lookAt(0.0f, 0.0f, 0.0f) {}

CCar::~CCar() {}

CCar* CCar::Create(D3DXVECTOR3 pos, D3DXVECTOR3 rot, std::string name) {
    CCar* car = new CCar;
    car->m_pos = pos;
    car->m_rot = rot;

    const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 one(1.0f, 1.0f, 1.0f);
    const D3DXVECTOR3 bodyPos(0.0f, 0.3f, 0.0f);

    car->m_pBody = CSceneModel::Create(bodyPos, zero, one, CAR_BODY_MODEL);
    car->m_pBody->SetOffsetPos(bodyPos);
    car->m_pBody->SetOffsetRot(zero);
    car->m_pBody->SetType(BODY_TYPE);
    car->m_pBody->SetParent(nullptr);

    // Indices 0 and 1 are the front left and right tyres that Update turns with the steer; 2 and 3
    // are the rear ones.
    const D3DXVECTOR3 tirePos[4] = {
        D3DXVECTOR3(-TIRE_OFFSET_FRONT.x, TIRE_OFFSET_FRONT.y, TIRE_OFFSET_FRONT.z),
        TIRE_OFFSET_FRONT,
        D3DXVECTOR3(-TIRE_OFFSET_REAR.x, TIRE_OFFSET_REAR.y, TIRE_OFFSET_REAR.z),
        TIRE_OFFSET_REAR,
    };
    for (int i = 0; i < 4; ++i) {
        car->m_pTire[i] = CSceneModel::Create(tirePos[i], zero, one, CAR_TIRE_MODEL);
        car->m_pTire[i]->SetParent(car->m_pBody);
    }

    // A car replaced under its name would be unreachable from then on; free
    // it rather than leak it. Its models stay with the scene lists.
    auto it = umapCar.find(name);
    // The destructor is empty, so only the car object is freed.
    if (it != umapCar.end() && it->second != car) delete it->second;
    umapCar[name] = car;
    return car;
}

CCar* CCar::GetCar(std::string name) {
    auto it = umapCar.find(name);
    return it == umapCar.end() ? nullptr : it->second;
}

void CCar::ReleaseAll() {
    for (auto& entry : umapCar) {
        // Deletes every car; their body and tyre models remain in the scene lists.
        if (entry.second) delete entry.second;
        entry.second = nullptr;
    }
    umapCar.clear();
}

void CCar::Update() {
    m_move.y -= GRAVITY;
    m_steer *= STEER_DECAY_UPDATE;

    // One horizontal speed, taken before the limit, serves the limit, the
    // stand-still test and the camera swing.
    const float speed = HorizontalLength(m_move.x, m_move.z);
    if (speed > MAX_SPEED) {
        D3DXVECTOR3 unit;
        // Normalises all three components, so with a nonzero fall speed the horizontal result
        // comes out a little under MAX_SPEED; for (1.2, -0.1, 0.9) it is about 0.998.
        D3DXVec3Normalize(&unit, &m_move);
        m_move.x = unit.x * MAX_SPEED;
        m_move.z = unit.z * MAX_SPEED;
    }
    // Cleared before this frame's steer is added, so a car at rest keeps only the new steer.
    if (speed <= STILL_SPEED) m_yawSpeed = 0.0f;

    // Ground: every field lifts the car, tested at the position before the move.
    for (int priority = 0; priority < MAX_SCENE_PRIORITY; ++priority) {
        for (CScene* scene : *CScene::GetList(priority)) {
            if (scene->GetType() != FIELD_TYPE) continue;
            CSceneField* field = dynamic_cast<CSceneField*>(scene);
            if (!field) continue;
            // Since m_pos.y rises as fields lift it, the highest field above the car wins; a lower
            // one never lowers it.
            const float height = field->GetHeight(m_pos, nullptr);
            if (height > m_pos.y) {
                m_pos.y = height;
                m_move.y = 0.0f;
            }
        }
    }

    m_yawSpeed += m_steer;
    // Limits yaw speed to ±3π/200, about ±0.047 per frame.
    if (m_yawSpeed > MAX_YAW_SPEED) m_yawSpeed = MAX_YAW_SPEED;
    if (m_yawSpeed < -MAX_YAW_SPEED) m_yawSpeed = -MAX_YAW_SPEED;

    m_pos += m_move;

    if (m_pBody) {
        m_pBody->SetPos(m_pos);
        m_pBody->SetRot(m_rot);
    }
    const D3DXVECTOR3 steerRot(0.0f, m_steer * STEER_TO_TIRE, 0.0f);
    // Only the front tyres turn: a steer of 0.003 gives them -0.03 radians.
    for (int i = 0; i < 2; ++i) {
        if (m_pTire[i]) m_pTire[i]->SetRot(steerRot);
    }

    // Halves the gap to the car each frame: 4 units become 2, then 1.
    if (m_lookAt != m_pos) m_lookAt += (m_pos - m_lookAt) * LOOK_FOLLOW;

    if (CCamera* camera = CManager::GetCamera()) {
        // Uses the speed taken before the limit; yaw 0.04 at speed 0.5 swings the camera by -0.4.
        float swing = m_yawSpeed * speed * CAMERA_SWING;
        camera->AddRotY(&swing);
    }

    if (CWwise* wwise = CManager::GetWwise()) {
        // The listener faces the car's heading turned by a quarter turn.
        const D3DXVECTOR3 listenerRot(0.0f, m_rot.y - HALF_PI, 0.0f);
        wwise->SetListenerRot(&listenerRot);
        wwise->SetListenerPos(&m_pos);
    }
}

void CCar::Accelerate() {
    // Cutting yaw speed to 30 % before the heading step keeps driving turns gentle.
    m_yawSpeed *= YAW_DAMP_DRIVE;
    const float damp = HorizontalLength(m_move.x * HEADING_DAMP, m_move.z * HEADING_DAMP);
    m_rot.y -= HeadingStep(m_yawSpeed, damp);

    // The camera gets the look-at point of the previous frame before it is moved ahead below.
    if (CCamera* camera = CManager::GetCamera()) camera->SetLookAt(m_lookAt);

    // At heading 0 the angle is -π/2, so the push is 0.03 along negative z, forward for this car.
    const float angle = -m_rot.y - HALF_PI;
    m_move += D3DXVECTOR3(cosf(angle) * DRIVE_FORWARD, 0.0f, sinf(angle) * DRIVE_FORWARD);
    m_lookAt = m_pos + m_move * LOOK_AHEAD_DRIVE;
}

void CCar::Reverse() {
    m_yawSpeed *= YAW_DAMP_DRIVE;
    const float damp = HorizontalLength(m_move.x * HEADING_DAMP, m_move.z * HEADING_DAMP);
    // The heading turns the opposite way to driving forward.
    m_rot.y += HeadingStep(m_yawSpeed, damp);

    if (CCamera* camera = CManager::GetCamera()) camera->SetLookAt(m_lookAt);

    const float angle = HALF_PI - m_rot.y;
    // The x and z parts use different strengths, 0.015 and 0.005; at heading 0 the push is 0.005
    // along positive z.
    m_move += D3DXVECTOR3(cosf(angle) * DRIVE_BACK_X, 0.0f, sinf(angle) * DRIVE_BACK_Z);
    m_lookAt = m_pos + m_move * LOOK_AHEAD_DRIVE;
}

void CCar::Coast() {
    m_steer *= STEER_DECAY_COAST;
    m_move.x *= m_grip;
    m_move.z *= m_grip;

    const float speed = HorizontalLength(m_move.x, m_move.z);
    // At or below rolling speed only the friction and steer decay apply: heading and camera stay
    // as they are.
    if (speed <= ROLLING_SPEED) return;

    m_yawSpeed *= YAW_DAMP_COAST;
    m_rot.y -= HeadingStep(m_yawSpeed, speed * HEADING_DAMP);

    if (CCamera* camera = CManager::GetCamera()) camera->SetLookAt(m_lookAt);
    m_lookAt = m_pos + m_move * LOOK_AHEAD_COAST;
}

// Each call adds π/1000 to the steer, which Update turns into yaw speed.
void CCar::SteerLeft() { m_steer += STEER_STEP; }

void CCar::SteerRight() { m_steer -= STEER_STEP; }
