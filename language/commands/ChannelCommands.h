// The communication channel of a language process over a serial port
// (platform/native/NativeSerialDriver.h, keyed by the process number): the
// channel command opens and closes it, and text packets and typed values
// (ChannelValues.h) travel over it. Receiving waits for data without
// holding the other processes up: while nothing is waiting the process is
// delayed 10 ticks and yields, until the data came, the process's time-out
// passed (runtime error 52 with -9990) or the driver reported an error.
// Text goes through the channel's two character maps, which a map document
// of 256 bytes replaces. The current record of a table travels as its
// record image. Document channels (modes 10, 12 and 13) are not built
// here: they leave OK at 0. One thread.
#pragma once

#include <array>
#include <cstdint>

struct CommandFrame;

// The running process's character maps as Load character map left them
// (byte n is the code character n becomes; the identity until a map is
// loaded): the input map and the output map. The import and export of
// records pass their documents' text through them as well.
const std::array<uint8_t, 256>& ProcessInputCharacterMap();
const std::array<uint8_t, 256>& ProcessOutputCharacterMap();

constexpr int16_t kCommandSetChannel = 77;
constexpr int16_t kCommandSendVariable = 80;
constexpr int16_t kCommandReceiveVariable = 81;
constexpr int16_t kCommandSendPacket = 103;
constexpr int16_t kCommandReceivePacket = 104;
constexpr int16_t kCommandSetChannelTimeout = 268;
constexpr int16_t kCommandSendRecord = 78;
constexpr int16_t kCommandReceiveRecord = 79;
constexpr int16_t kCommandDrainInputQueue = 172;
constexpr int16_t kCommandLoadCharacterMap = 205;
constexpr int16_t kCommandListSerialPorts = 909;

// Runtime messages and codes of the channel.
constexpr int16_t kMessageChannel = 52;
// The messages of a failed read from and write to the channel's document.
constexpr int16_t kMessageChannelDocumentRead = 41;
constexpr int16_t kMessageChannelDocumentWrite = 42;
// The messages of a channel document that cannot be created or opened.
constexpr int16_t kMessageChannelDocumentCreate = 26;
constexpr int16_t kMessageChannelDocumentOpen = 27;
constexpr int16_t kErrChannelTimeout = -9990;
constexpr int16_t kErrChannelInterrupted = -9994;
constexpr int16_t kErrNoChannel = -28;
constexpr int16_t kErrPacketTooLong = -108;
// The language error of a mode that names no channel.
constexpr int16_t kErrBadChannelMode = 29;
// The longest packet received up to a stop text.
constexpr int32_t kMaxPacketCharacters = 32000;
// Map documents: their type, and the message of a map that cannot be read
// (with the system's "no such file" or a read error).
constexpr uint32_t kCharacterMapType = 0x46494C54;   // 'FILT'
constexpr int16_t kMessageCharacterMap = 33;
constexpr int16_t kErrCharacterMapMissing = -43;
constexpr int16_t kErrCharacterMapRead = -39;
// A received record image: its first word in the other byte order, the
// most characters its length may give, and the code of an image that is
// refused (a bad length or an image that does not read).
constexpr uint16_t kOtherOrderRecordMarker = 256;
constexpr int32_t kMaxRecordImageCharacters = 64 * 1024 * 1024;
constexpr int16_t kErrBadReceivedRecord = -10502;
// How long a receiving process waits between looks at the port.
constexpr int32_t kChannelPollTicks = 10;

// Mode; settings: serial modes 0, 1, 20, 21, 30, 31, 40, 41, 101-499; 11
// closes.
void CmdSetChannel(CommandFrame* frame);
// Seconds: the time-out of receives (0: none).
void CmdSetChannelTimeout(CommandFrame* frame);
// [Document reference;] text. A reference of 0 (or any value that is no
// time) names the process's channel: the command's syntax takes the text
// alone only after a reference.
void CmdSendPacket(CommandFrame* frame);
// [Document reference;] variable; count or stop text (the reference as for
// CmdSendPacket).
void CmdReceivePacket(CommandFrame* frame);
// Variables.
void CmdSendVariable(CommandFrame* frame);
void CmdReceiveVariable(CommandFrame* frame);

// Variable: everything waiting at the process's port, through the input
// map (an empty text when nothing waits). OK is left alone.
void CmdDrainInputQueue(CommandFrame* frame);
// [Map document; direction]: a direction above 0 loads the input map,
// else the output map; no document (or the star) resets the map. An empty
// name asks for the document.
void CmdLoadCharacterMap(CommandFrame* frame);
// Numbers array; names array: the ports that can be opened now, by number,
// with their device paths.
void CmdListSerialPorts(CommandFrame* frame);
// [Table]: the table's current record over the channel, and back into a
// new record of the table.
void CmdSendRecord(CommandFrame* frame);
void CmdReceiveRecord(CommandFrame* frame);

void RegisterChannelCommands();
