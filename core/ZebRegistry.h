#pragma once
// The engine's settings in the registry: free functions that read, write and delete values named
// by a path relative to the engine's key, HKEY_CURRENT_USER "Software\Tessivar\Quillomatics\". The
// text after the last backslash is the value name; anything before it names sub-keys of the
// engine's key; a path without a backslash names a value of the engine's key itself. Reads never
// create anything and give their defaults (or false) when a value is missing, of another size or
// type where one is demanded, or unreadable; writes create missing keys; nothing is reported or
// thrown. Thread: the user-interface thread.
#include <cstdint>

#include "core/QZBuffer.h"
#include "core/QZEdgeRect.h"
#include "core/QZString.h"

// The engine's key below HKEY_CURRENT_USER.
inline constexpr const char* kZebRegEngineKey = "Software\\Tessivar\\Quillomatics\\";

// The engine's values (their meanings and defaults belong to the modules that use them).
inline constexpr const char* kZebRegLastVersion = "lastVersion";                // REG_SZ
inline constexpr const char* kZebRegLoadedWidgets = "LoadedWidgets";            // REG_SZ
inline constexpr const char* kZebRegRecentWidgets = "RecentWidgets";            // REG_SZ
inline constexpr const char* kZebRegDebugMode = "DebugMode";                    // REG_DWORD
inline constexpr const char* kZebRegContextExtras = "ContextExtras";            // REG_DWORD
inline constexpr const char* kZebRegSkipVersion = "SkipVersion";                // REG_SZ
inline constexpr const char* kZebRegLocale = "Locale";                          // REG_SZ
inline constexpr const char* kZebRegShowMissingStrings = "ShowMissingStrings";  // REG_DWORD
inline constexpr const char* kZebRegUseSimpleBackdrop = "UseSimpleBackdrop";    // REG_DWORD, default 0
// Caps of the ZIP bundle unpacker (REG_DWORD; 0 or absent: the default, see ZebWidget::Unpack).
inline constexpr const char* kZebRegUnpackMaxMegabytes = "UnpackMaxMegabytes";  // default 1024
inline constexpr const char* kZebRegUnpackMaxEntries = "UnpackMaxEntries";      // default 10000
inline constexpr const char* kZebRegUnpackMaxRatio = "UnpackMaxRatio";          // default 200
// Below "Widgets\<widget>\": one value per preference (REG_SZ, or REG_BINARY when secure), and:
inline constexpr const char* kZebRegWidgetsKey = "Widgets\\";
inline constexpr const char* kZebRegDebugWindowRect = "DebugWindowRect";  // 16-byte rectangle
inline constexpr const char* kZebRegLastPrefPane = "LastPrefPane";        // REG_DWORD
inline constexpr const char* kZebRegWindowsKey = "Windows\\";             // then the window's name
inline constexpr const char* kZebRegPositions = "Positions";              // REG_BINARY
inline constexpr const char* kZebRegWindowPositions = "WindowPositions";  // REG_BINARY, older form
inline constexpr const char* kZebRegWindowRect = "WindowRect";            // REG_BINARY, older form
// Directly under HKEY_CURRENT_USER, not below the engine's key.
inline constexpr const char* kZebRegLumivaneKey = "LumivaneKey";              // REG_DWORD
inline constexpr const char* kZebRegLumivaneModifiers = "LumivaneModifiers";  // REG_DWORD
inline constexpr std::uint32_t kZebLumivaneKeyDefault = 119;                  // F8
inline constexpr std::uint32_t kZebLumivaneModifiersDefault = 0;

// The full path below HKEY_CURRENT_USER of an engine path.
QZString ZebRegEnginePath(const QZString& path);

// True, with the value, only when it exists with type REG_DWORD.
bool ZebRegReadDword(const QZString& path, std::uint32_t& value);
// The flag is value != 0, else the default; returns whether the value existed.
bool ZebRegReadBool(const QZString& path, bool& flag, bool defaultFlag);
// The value, else the default; returns whether it existed.
bool ZebRegReadInt(const QZString& path, int& value, int defaultValue);
// Always written (0 or 1).
void ZebRegWriteBool(const QZString& path, bool flag);
// Written only when it differs from the stored value; an absent value counts as 0, so writing 0 to
// an absent value writes nothing.
void ZebRegWriteInt(const QZString& path, int value);
// The stored text (any type, read as UTF-16 up to its terminator), else the default; also the
// default when the stored units are not valid UTF-16.
void ZebRegReadString(const QZString& path, QZString& text, const QZString& defaultText);
// Written when it differs from the stored text; an empty text over an absent value writes nothing.
void ZebRegWriteString(const QZString& path, const QZString& text);
// The rectangle starts as the default and is replaced only by a value of exactly 16 bytes, of any type.
void ZebRegReadRect(const QZString& path, QZEdgeRect& rect, const QZEdgeRect& defaultRect);
// REG_BINARY, 16 bytes.
void ZebRegWriteRect(const QZString& path, const QZEdgeRect& rect);
// When the value exists (any type), the buffer holds exactly its bytes; else it is untouched.
void ZebRegReadBinary(const QZString& path, QZBuffer& buffer);
// REG_BINARY of `size` bytes.
void ZebRegWriteBinary(const QZString& path, const void* bytes, int size);
// True, with the type number, when the value exists.
bool ZebRegValueExists(const QZString& path, std::uint32_t& type);
void ZebRegDeleteValue(const QZString& path);
// Deletes the key named by the path (its last element is a sub-key name) with all its sub-keys,
// in one transaction. A path whose last element is empty names no key and deletes nothing.
bool ZebRegDeleteKeyTree(const QZString& path);
// "LumivaneKey" (default 119) and "LumivaneModifiers" (default 0) at the root of HKEY_CURRENT_USER.
void ZebRegReadLumivaneHotKey(std::uint32_t& key, std::uint32_t& modifiers);
// Always written.
void ZebRegWriteLumivaneHotKey(std::uint32_t key, std::uint32_t modifiers);
