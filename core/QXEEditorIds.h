// The engine ids, kinds, operations and bits the editor's start-up, run-time state and settings
// records pass to the validator engine, by name. The numbers are the engine interface's own.
#pragma once

#include <cstdint>

// ---- handle kinds (QXEGetNewHandle) ----
inline constexpr int32_t QXEKindEditorConfiguration = 1;      // the editor's engine configuration

// ---- QXEFreeHandle modes ----
inline constexpr int32_t QXEFreeAllHandles = 1;               // with handle 0: every handle, before unloading

// ---- QXEHTMLConfiguration operations ----
inline constexpr int32_t QXEConfigurationLoad = 1;            // load the configuration file (< 0 failure)

// ---- configuration texts (7000s) ----
inline constexpr int32_t QXEConfigFileName = 7000;            // the configuration file's name
inline constexpr int32_t QXEConfigVersion = 7001;             // version text of the configuration
inline constexpr int32_t QXEConfigName = 7091;                // the configuration's name ("QXEEditor")

// ---- validation modes of a configuration ----
inline constexpr int32_t QXEConfigValidationModeName = 11000; // name of validation mode n (indexed text)
inline constexpr int32_t QXEConfigValidationModeIndex = 21011;// index of a validation mode by its name

// ---- global integers (16000s) ----
inline constexpr int32_t QXEGlobalEngineVersion = 16000;      // the engine's version times 10000
inline constexpr int32_t QXEGlobalApplicationWindow = 16008;  // the editor's application window
inline constexpr int32_t QXEGlobalEditorIdentity = 16025;     // the constant that identifies the editor

// ---- global texts (17000s) ----
inline constexpr int32_t QXEGlobalEditorVersion = 17006;      // the editor's version text
inline constexpr int32_t QXEGlobalEditorEdition = 17007;      // the editor's edition name

// ---- global flag words (26000s) and their bits ----
inline constexpr int32_t QXEGlobalFlags = 26000;              // the engine's global flag word
inline constexpr int32_t QXEGlobalFlagLoaded = 8;             // 26000: the editor has handed its settings

// ---- callbacks (30000s) ----
inline constexpr int32_t QXECallbackSpellCheck = 30002;       // KySpellCheckW
inline constexpr int32_t QXECallbackSpellCheck3 = 30003;      // KySpellCheck3W

// ---- values the editor hands over ----
inline constexpr int64_t QXEEditorIdentityValue = 0x514D5645; // "QMVE": the editor's identity for 16025
