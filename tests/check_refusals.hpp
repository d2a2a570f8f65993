// Which console texts refuse a playlist at the checks: one list for the whole-run tests and the
// fuzz harness.
#pragma once

#include "console_texts.hpp"
#include "datesrt/messages.hpp"

namespace datesrt::test {

// The messages the check sequence refuses a playlist with, and their texts; no other message
// may end a run at the checks.
struct CheckRefusal {
    MessageKey key;
    const char* text;
};
inline constexpr CheckRefusal kCheckRefusals[] = {
    {MsgNotPlaylist, kMsgNotPlaylist},         {MsgNotPlaylistExt, kMsgNotPlaylistExt},
    {MsgBadExtStructure, kMsgBadExtStructure}, {MsgBadSceneSize, kMsgBadSceneSize},
    {MsgCountMismatch, kMsgCountMismatch},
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

} // namespace datesrt::test
