// A game mode: the manager owns the current one and swaps it on request.
#pragma once

class CMode {
public:
    virtual ~CMode() {}

    virtual void Init() = 0;
    virtual void Uninit() = 0;
    virtual void Update() = 0;
    virtual void Draw() = 0;
};
