/*
 * Builds a game manager for tests on a headless window with the recording Direct3D backend, reset
 * DirectInput and a null sound output. It also supplies helpers that read state back: scene
 * counts, the screen the scene lists show, numbers from debug text rows, recorded device-call
 * arguments and sound events per object. SetUp discards the assertions, message boxes and device
 * calls that start-up produced, so a test sees only what it causes. TearDown ends the mode and
 * releases the cars before the manager is uninitialised.
 */
#include "game_fixture.h"

#include <cstdlib>
#include <sstream>

#include "framework/debugstr.h"
#include "scene/scene3dpoly.h"
#include "scene/scenefield.h"

namespace {

const char TEST_CLASS[] = "GameTestClass";

LRESULT CALLBACK TestWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hWnd, msg, wParam, lParam);
}

}  // namespace

void ManagerFixture::SetUp() {
    win32test::SetHeadless(true);
    d3d9::SetBackend(d3d9::Backend::Recording);
    dinputtest::Reset();
    soundtest::SetOutput(soundtest::Output::Null);
    // soundFailures_ is read here, before manager_.Init, so a derived fixture must fill it before
    // calling this SetUp for the failures to take effect at start-up.
    soundtest::SetFailures(soundFailures_);

    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = TestWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = TEST_CLASS;
    RegisterClassExA(&wc);
    hwnd_ = CreateWindowExA(0, TEST_CLASS, "game test", 0, 0, 0, 800, 600, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);

    ASSERT_EQ(manager_.Init(GetModuleHandleA(nullptr), hwnd_, true), S_OK);
    win32test::TakeAssertions();
    win32test::TakeMessageBoxes();
    d3d9rec::ClearCalls();
}

void ManagerFixture::TearDown() {
    EndMode();
    CCar::ReleaseAll();
    manager_.Uninit();
    if (hwnd_) DestroyWindow(hwnd_);
    UnregisterClassA(TEST_CLASS, GetModuleHandleA(nullptr));
    dinputtest::Reset();
    soundtest::Reset();
    win32test::TakeAssertions();
}

void ManagerFixture::Frame() {
    manager_.Update(hwnd_);
    manager_.Draw();
}

size_t SceneCount(int priority) { return CScene::GetList(priority)->size(); }

size_t SceneCount() {
    size_t count = 0;
    // Sums the lists of every priority from 0 up to MAX_SCENE_PRIORITY - 1.
    for (int p = 0; p < MAX_SCENE_PRIORITY; ++p) count += SceneCount(p);
    return count;
}

Screen CurrentScreen() {
    const bool field = !ScenesOf<CSceneField>().empty();
    const std::vector<CBgCylinder*> backdrops = ScenesOf<CBgCylinder>();
    const bool circle = !ScenesOf<CScene3DPoly>().empty();
    // The scans above run first, but with no scenes at all the answer is None before any mix is
    // judged.
    if (SceneCount() == 0) return Screen::None;
    // Game needs a field with neither a backdrop nor a 3D polygon. Title and Result each need no
    // field and exactly one backdrop, and are told apart by the polygon and the backdrop's height.
    // Any other mix is Unknown.
    if (field && backdrops.empty() && !circle) return Screen::Game;
    if (!field && backdrops.size() == 1 && circle && backdrops[0]->GetPos()->y == -42.0f)
        return Screen::Title;
    if (!field && backdrops.size() == 1 && !circle && backdrops[0]->GetPos()->y == 0.0f)
        return Screen::Result;
    return Screen::Unknown;
}

const char* ScreenName(Screen screen) {
    switch (screen) {
        case Screen::None:
            return "none";
        case Screen::Title:
            return "title";
        case Screen::Game:
            return "game";
        case Screen::Result:
            return "result";
        default:
            return "unknown";
    }
}

std::vector<float> DebugRowValues(const std::string& name) {
    std::vector<float> values;
    auto it = umapDebugStr.find(name);
    // A missing or null row gives an empty list, as does text that lacks the "name: " key.
    if (it == umapDebugStr.end() || !it->second) return values;
    const std::string& text = it->second->GetText();
    const std::string key = name + ": ";
    const size_t at = text.find(key);
    if (at == std::string::npos) return values;
    // Takes the text after the key up to the next newline. When there is no newline, find returns
    // npos, the length becomes huge and substr stops at the end of the text. For "speed: 1.5,2\n"
    // the values are {1.5, 2}.
    std::istringstream in(text.substr(at + key.size(), text.find('\n', at) - at - key.size()));
    std::string token;
    while (std::getline(in, token, ',')) values.push_back(std::strtof(token.c_str(), nullptr));
    return values;
}

std::vector<std::vector<std::string>> RecordedArgs(const std::string& name) {
    std::vector<std::vector<std::string>> result;
    for (const std::string& line : d3d9rec::CallsNamed(name)) {
        const size_t open = line.find('(');
        // rfind takes the last ')', so parentheses inside arguments stay within the argument text.
        const size_t close = line.rfind(')');
        std::vector<std::string> args;
        // A line without a proper pair of parentheses still adds an empty list, keeping one entry
        // per recorded call.
        if (open == std::string::npos || close == std::string::npos || close <= open) {
            result.push_back(args);
            continue;
        }
        int depth = 0;
        std::string current;
        for (size_t i = open + 1; i < close; ++i) {
            const char c = line[i];
            // Commas inside brackets, braces or parentheses do not split. "F(1, [2,3])" gives "1"
            // and " [2,3]", with the leading space kept.
            if (c == '[' || c == '{' || c == '(') ++depth;
            if (c == ']' || c == '}' || c == ')') --depth;
            if (c == ',' && depth == 0) {
                args.push_back(current);
                current.clear();
            } else {
                current += c;
            }
        }
        // The last piece is always added, so "F()" yields one empty argument.
        args.push_back(current);
        result.push_back(args);
    }
    return result;
}

std::vector<AkUniqueID> EventsOn(const std::string& objectName) {
    std::vector<AkUniqueID> events;
    for (const soundtest::ObjectInfo& object : soundtest::Objects()) {
        // Every object with that name is scanned, so events on objects that share a name are
        // collected together.
        if (object.name != objectName) continue;
        for (const soundtest::VoiceInfo& voice : soundtest::Voices()) {
            if (voice.gameObj == object.id) events.push_back(voice.eventID);
        }
    }
    return events;
}

int ObjectsNamed(const std::string& name) {
    int count = 0;
    // Each match adds the bool, counting as 1.
    for (const soundtest::ObjectInfo& object : soundtest::Objects()) count += object.name == name;
    return count;
}
