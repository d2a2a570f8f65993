// Which console texts refuse a playlist at the checks: one list for the whole-run tests and the
// fuzz harness.
#pragma once

#include "console_texts.hpp"
#include "datesrt/messages.hpp"
#include "playlist/read_playlist.hpp"

namespace datesrt::test {

// The messages the check sequence refuses a playlist with, their texts and the reader's failure
// each stands for; no other message may end a run at the checks.
struct CheckRefusal {
    MessageKey key;
    const char* text;
    ReadFailure failure;
};
inline constexpr CheckRefusal kCheckRefusals[] = {
    {MsgNotPlaylist, kMsgNotPlaylist, ReadFailure::NotPlaylist},
    {MsgNotPlaylistExt, kMsgNotPlaylistExt, ReadFailure::ExtensionData},
    {MsgBadExtStructure, kMsgBadExtStructure, ReadFailure::PlexHeader},
    {MsgBadSceneSize, kMsgBadSceneSize, ReadFailure::SceneTableSize},
    {MsgCountMismatch, kMsgCountMismatch, ReadFailure::CountMismatch},
};

// The refusal of `key`; none when no check refuses a playlist with it.
inline const CheckRefusal* checkRefusal(MessageKey key) {
    for (const CheckRefusal& refusal : kCheckRefusals) {
        if (refusal.key == key) {
            return &refusal;
        }
    }
    return nullptr;
}

// The refusal the reader's `failure` stands for; every failure has one.
inline const CheckRefusal& checkRefusal(ReadFailure failure) {
    for (const CheckRefusal& refusal : kCheckRefusals) {
        if (refusal.failure == failure) {
            return refusal;
        }
    }
    return kCheckRefusals[0]; // not reached: the table lists every failure
}

} // namespace datesrt::test
