// Console message keys. The texts themselves (Shift_JIS bytes) live in driver/messages.cpp.
#pragma once

#include <cstdint>

namespace datesrt {

enum MessageKey : int {
    MsgNoFileName,
    MsgFileName,
    MsgOpenFailed,
    MsgNoMemory,
    MsgNotPlaylist,
    MsgNotPlaylistExt,
    MsgPlayItemCount,
    MsgBadExtStructure,
    MsgBadSceneSize,
    MsgCountMismatch,
    MsgPlaylistSrtFailed,
    MsgItemStreamName,
    MsgItemSrtName,
    MsgItemSrtFailed,
    MsgSceneDate,
    MsgWriteFailed,
    kMessageCount
};

// Prints one console message to standard output. A text's "%s" takes `text`, its "%d" takes
// `number`; every line feed, in the text or in the value, reaches standard output as CR LF.
void printMessage(MessageKey key);
void printMessage(MessageKey key, const char* text);
void printMessage(MessageKey key, std::int32_t number);

// Prints a text with no placeholder as it stands, each line feed as CR LF.
void printText(const char* text);

// Hands everything printed so far to standard output. Called on every way out of the run.
void flushConsole();

} // namespace datesrt
