// A game mode: the manager holds the current one, steps and draws it every
// frame and deletes it through this base when the next one takes over.
#pragma once

class CMode {
public:
    CMode() {}
    virtual ~CMode() {}

    virtual void Init() = 0;
    virtual void Uninit() = 0;
    virtual void Update() = 0;
    virtual void Draw() = 0;
};
