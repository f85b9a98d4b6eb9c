// Feeds arbitrary bytes to the sound bank parser. Every input must either
// parse or fail with a "line N: reason" message, without touching memory it
// does not own, and without comparing names more than a few times for each
// byte: a lookup that compared a line with every earlier line would show.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/soundengine/bank_format.h"
#include "platform/win32/win_api.h"

// A program that uses the sound engine defines its memory hooks; this one is no exception.
namespace AK {
void* AllocHook(size_t in_size) { return malloc(in_size); }
void FreeHook(void* in_ptr) { free(in_ptr); }
void* VirtualAllocHook(void* in_pMemAddress, size_t in_size, DWORD in_dwAllocationType, DWORD in_dwProtect) {
    return VirtualAlloc(in_pMemAddress, in_size, in_dwAllocationType, in_dwProtect);
}
void VirtualFreeHook(void* in_pMemAddress, size_t in_size, DWORD in_dwFreeType) {
    VirtualFree(in_pMemAddress, in_size, in_dwFreeType);
}
}  // namespace AK

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    soundengine::Bank bank;
    std::string error;
    const uint64_t compared = soundengine::NameComparisons();
    const bool ok = soundengine::ParseBank(reinterpret_cast<const char*>(data), size, bank, error);
    if (soundengine::NameComparisons() - compared > 16 * (uint64_t)size + 64) abort();
    if (ok) {
        // What a good bank yields stays inside the documented limits.
        if (bank.events.size() > soundengine::kMaxBankEvents) abort();
        for (const auto& event : bank.events) {
            if (event.id == 0 || event.actions.size() > soundengine::kMaxBankActions) abort();
            if (event.name.size() > soundengine::kMaxBankNameBytes) abort();
            for (const auto& action : event.actions)
                if (action.kind == soundengine::BankAction::Play &&
                    (action.media >= bank.media.size() ||
                     bank.FileName(action.media).size() > soundengine::kMaxBankTokenBytes))
                    abort();
            if (bank.Find(event.id) != &event) abort();
            if (!event.name.empty() &&
                bank.FindName(std::string_view(event.name.data(), event.name.size())) != &event)
                abort();
        }
    } else if (error.rfind("line ", 0) != 0 || !bank.events.empty()) {
        abort();
    }
    return 0;
}
