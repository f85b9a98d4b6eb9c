// The driving mode: arena, sky, the player's car and the game music.
#pragma once

#include "game/mode.h"

class CPlayer;

// Sound event of the game mode's music.
const unsigned int EVENT_GAME = 1963088955U;  // 0x75025C3B

class CModeGame : public CMode {
public:
    CModeGame();
    ~CModeGame() override;

    void Init() override;
    void Uninit() override;
    void Update() override;
    void Draw() override;

    void CreateScene();

private:
    CPlayer* m_pPlayer;

    friend struct GameTestAccess;
};
