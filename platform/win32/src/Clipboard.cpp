// The clipboard store and the global memory blocks behind it.
#include "winclip.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "winbase.h"

namespace {

// Keeps global memory blocks and a clipboard that refers to them, all in one process-wide store
// under one mutex. A block's address is its handle, and looking it up in the block map before use
// lets unknown or freed handles be refused without touching them. Data goes in by allocating a
// block, locking it to write, then opening the clipboard and setting the block under a format;
// from then on the clipboard frees it when it is replaced or emptied. An injected fault makes the
// chosen step fail.
struct SGlobalBlock {
    std::vector<BYTE> bytes;
    // Only counted for GlobalUnlock's answer; freeing a block does not look at it.
    int locks = 0;
};

struct SClipboard {
    std::mutex lock;
    // Owns the blocks. `data` below merely names some of them by format.
    std::map<HGLOBAL, SGlobalBlock*> blocks;
    bool open = false;
    std::map<UINT, HGLOBAL> data;
    nexa::EClipboardFault fault = nexa::EClipboardFault::None;
    // What is still on the clipboard, or never freed, goes with the process.
    ~SClipboard() {
        for (auto& [handle, block] : blocks) delete block;
    }
};

SClipboard& Store() {
    static SClipboard store;
    return store;
}

// The caller must hold the store's lock, as for the two helpers below. The mutex is not recursive,
// so they cannot go through the public functions.
SGlobalBlock* Find(SClipboard& store, HGLOBAL block) {
    auto found = store.blocks.find(block);
    return found == store.blocks.end() ? nullptr : found->second;
}

void FreeLocked(SClipboard& store, HGLOBAL block) {
    if (SGlobalBlock* held = Find(store, block)) {
        delete held;
        store.blocks.erase(block);
    }
}

void DropData(SClipboard& store) {
    for (auto& [format, block] : store.data) FreeLocked(store, block);
    store.data.clear();
}

}  // namespace

HGLOBAL GlobalAlloc(UINT, SIZE_T bytes) {
    SClipboard& store = Store();
    std::lock_guard guard(store.lock);
    if (store.fault == nexa::EClipboardFault::Alloc) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* block = new SGlobalBlock;
    // A request for 0 bytes still gets one, so the block has real storage and GlobalSize answers
    // 1. Contents start zeroed whatever the flags.
    block->bytes.assign(bytes ? bytes : 1, 0);
    store.blocks[block] = block;
    return block;
}

LPVOID GlobalLock(HGLOBAL block) {
    SClipboard& store = Store();
    std::lock_guard guard(store.lock);
    SGlobalBlock* held = Find(store, block);
    if (!held) return nullptr;
    ++held->locks;
    // The bytes are never resized after allocation, so the pointer holds until the block is freed.
    return held->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL block) {
    SClipboard& store = Store();
    std::lock_guard guard(store.lock);
    SGlobalBlock* held = Find(store, block);
    if (held && held->locks > 0) --held->locks;
    // TRUE means still locked: after two locks the first unlock answers TRUE and the second FALSE.
    return held && held->locks > 0;
}

HGLOBAL GlobalFree(HGLOBAL block) {
    SClipboard& store = Store();
    std::lock_guard guard(store.lock);
    // The handle coming back signals failure; null signals success.
    if (!Find(store, block)) return block;
    FreeLocked(store, block);
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL block) {
    SClipboard& store = Store();
    std::lock_guard guard(store.lock);
    SGlobalBlock* held = Find(store, block);
    return held ? held->bytes.size() : 0;
}

BOOL OpenClipboard(HWND) {
    SClipboard& store = Store();
    std::lock_guard guard(store.lock);
    // No owner is recorded, so a second open fails even for the caller who already has it open.
    if (store.fault == nexa::EClipboardFault::Open || store.open) return FALSE;
    store.open = true;
    return TRUE;
}

BOOL CloseClipboard() {
    SClipboard& store = Store();
    std::lock_guard guard(store.lock);
    const bool was = store.open;
    store.open = false;
    return was;
}

BOOL EmptyClipboard() {
    SClipboard& store = Store();
    std::lock_guard guard(store.lock);
    if (!store.open || store.fault == nexa::EClipboardFault::Empty) return FALSE;
    DropData(store);
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    SClipboard& store = Store();
    std::lock_guard guard(store.lock);
    // On failure the block stays the caller's to free.
    if (!store.open || store.fault == nexa::EClipboardFault::Set || !Find(store, data)) return nullptr;
    // Setting the same handle again must not free the block that is about to be stored.
    if (auto old = store.data.find(format); old != store.data.end() && old->second != data)
        FreeLocked(store, old->second);
    store.data[format] = data;
    return data;
}

HANDLE GetClipboardData(UINT format) {
    SClipboard& store = Store();
    std::lock_guard guard(store.lock);
    auto found = store.data.find(format);
    // The handle still belongs to the clipboard, so the caller must not free it.
    return store.open && found != store.data.end() ? found->second : nullptr;
}

namespace nexa {

void SetClipboardFault(EClipboardFault fault) {
    std::lock_guard guard(Store().lock);
    Store().fault = fault;
}

std::u16string ClipboardText() {
    SClipboard& store = Store();
    std::lock_guard guard(store.lock);
    auto found = store.data.find(CF_UNICODETEXT);
    if (found == store.data.end()) return {};
    const SGlobalBlock* held = Find(store, found->second);
    // The block may have been released through GlobalFree while its format entry remained.
    if (!held) return {};
    // An odd last byte is dropped: 5 bytes give 2 units.
    std::u16string text(held->bytes.size() / 2, u'\0');
    std::memcpy(text.data(), held->bytes.data(), text.size() * 2);
    // Without a terminator find answers npos and the whole text is kept.
    return text.substr(0, text.find(u'\0'));
}

void ResetClipboard() {
    SClipboard& store = Store();
    std::lock_guard guard(store.lock);
    // Blocks allocated but not placed on the clipboard survive this and still count in
    // LiveGlobalBlocks.
    DropData(store);
    store.open = false;
    store.fault = EClipboardFault::None;
}

int LiveGlobalBlocks() {
    std::lock_guard guard(Store().lock);
    return int(Store().blocks.size());
}

}  // namespace nexa
