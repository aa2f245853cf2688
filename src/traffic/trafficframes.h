// Traffic frames and sentences: the byte stream of the traffic tuner module cut into
// frames (GNS: '?', eight bytes, '?'; Sorrel: 0xEE, payload, two checksum digits, 0xEF),
// each routed to the tuner control or, in streaming mode, its RDS groups of interest
// passed on as sentences "$PTTKT,DATA,<16 hex digits>*<checksum>\r\n" posted to the
// navigation application's window.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>

// Settings of the owner of the traffic module (all 0 at start), read without a lock.
// Mode 2 streams sentences; 0, 1 and 3 hand frames to the tuner control; others drop them.
extern std::atomic<int> g_trafficMode;
// Both set: received bytes are framed the GNS way, else the Sorrel way.
// g_trafficGnsModule also chooses the full-duplex port thread's event mask.
extern std::atomic<BOOL> g_trafficGnsFraming;
extern std::atomic<BOOL> g_trafficGnsModule;
// Where sentences are posted: the block as wParam (the receiver frees it with os_free),
// its length as lParam.
extern std::atomic<HWND> g_trafficSentenceWindow;
extern std::atomic<UINT> g_trafficSentenceMessage;
// Copy each sentence to the USB serial port (g_pUsbSerialPort).
extern std::atomic<BOOL> g_copyTrafficToUsb;

inline constexpr int GNS_FRAME_BYTES = 8;
inline constexpr int SORREL_FRAME_BYTES = 30;

// Receive state of the port thread. GNS: index -1 while waiting for the start byte.
extern int g_gnsFrameIndex;
extern BYTE g_gnsFrame[GNS_FRAME_BYTES + 1];
extern BYTE g_gnsSkipNext;
extern int g_sorrelFrameIndex;
extern BYTE g_sorrelFrame[SORREL_FRAME_BYTES];
// 5 at start; every good frame sets it to 0, the owner counts it up.
extern std::atomic<WORD> g_trafficResetCounter;
// Streaming statistics (mode 2) and when the last RDS group went out as a sentence (UTC;
// written under g_trafficStateMutex).
extern std::atomic<WORD> g_rdsGroupCount;
extern std::atomic<WORD> g_tmcGroupCount;
extern SYSTEMTIME g_lastTrafficSentenceTime;

inline constexpr int TRAFFIC_SENTENCE_BYTES = 80;
// The data a sentence carries: the prefix, checksum suffix and terminator take the rest.
inline constexpr int TRAFFIC_SENTENCE_DATA_CHARS = 62;

void receiveByteGNS(BYTE b);
// The byte as the Sorrel firmware's protocol has it, signed (0xEE is -18, 0xEF is -17).
void receiveByteSorrel(signed char b);
// Classify and route one frame; an RDS group's byte 0 loses its low four bits.
void processFrameGNS(BYTE* frame);
void processFrameSorrel(BYTE* frame, int length);
// Builds, posts and copies one sentence; `kind` is not used (callers pass 2). Data
// beyond TRAFFIC_SENTENCE_DATA_CHARS is cut.
void sendTrafficSentence(int kind, const char* data);

// Appends "*XX\r\n", XX the checksum, when the text is a sentence ('$' and at least three
// characters) and the suffix fits `capacity`; else FALSE, the text unchanged.
BOOL appendChecksum(char* text, size_t capacity);
// The exclusive OR of every character after the leading '$'; FALSE when not a sentence.
BOOL computeChecksum(const char* text, BYTE* checksum);
// 0 to 15 for a hexadecimal digit of either case, 0 for any other character.
int hexDigitValue(char c);
// hexDigitValue times 16, as a signed 8-bit value.
signed char hexDigitHigh(char c);
