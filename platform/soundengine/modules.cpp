// The music engine, the authoring-tool link and the monitor. Music here is
// streamed like any other sound, so the music engine only keeps its state;
// the link opens no port, since there is no authoring tool to connect.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/soundengine/engine_internal.h"
#include "platform/win32/report_lines.h"

namespace AK {

namespace MusicEngine {

void GetDefaultInitSettings(AkMusicSettings& out_settings) { out_settings = AkMusicSettings(); }

AKRESULT Init(AkMusicSettings* in_pSettings) {
    using namespace soundengine;
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("MusicEngine::Init");
    if (ShouldFail("MusicEngine::Init")) return AK_Fail;
    Globals& g = GetGlobals();
    if (!g.engine) {
        Report("MusicEngine::Init: the sound engine is not initialised");
        return AK_Fail;
    }
    g.musicInitialized = true;
    return AK_Success;
}

void Term() {
    using namespace soundengine;
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("MusicEngine::Term");
    GetGlobals().musicInitialized = false;
}

}  // namespace MusicEngine

namespace Comm {

void GetDefaultInitSettings(AkCommSettings& out_settings) {
    out_settings = AkCommSettings();
    std::strncpy(out_settings.szAppNetworkName, "drivegame", sizeof out_settings.szAppNetworkName - 1);
}

AKRESULT Init(const AkCommSettings& in_settings) {
    using namespace soundengine;
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("Comm::Init");
    if (ShouldFail("Comm::Init")) return AK_Fail;
    GetGlobals().commInitialized = true;
    return AK_Success;
}

void Term() {
    using namespace soundengine;
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("Comm::Term");
    GetGlobals().commInitialized = false;
}

}  // namespace Comm

namespace Monitor {

AKRESULT PostString(const char* in_pszError, ErrorLevel in_eErrorLevel, AkPlayingID in_playingID,
                    AkGameObjectID in_gameObjID, AkUniqueID in_audioNodeID, bool in_bIsBus) {
    using namespace soundengine;
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("Monitor::PostString %d %u %" PRIu64 " %u %d %s", (int)in_eErrorLevel, (unsigned)in_playingID,
          (uint64_t)in_gameObjID, (unsigned)in_audioNodeID, in_bIsBus ? 1 : 0,
          in_pszError ? in_pszError : "(null)");
    if (!in_pszError) return AK_InvalidParameter;
    // A message posted every frame shows its first lines, then a count.
    reports::Linef("sound monitor", "sound monitor [%s]: %s",
                   in_eErrorLevel == ErrorLevel_Error ? "error" : "message", in_pszError);
    return AK_Success;
}

}  // namespace Monitor

}  // namespace AK
