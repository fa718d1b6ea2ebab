// What the tag insertion, the inserters and the automatic end tags read and change of the program
// object: the option bits, the F4 tip bit, the inserters' visibility word and list, the engine
// configuration and the folders. Without a program object (or its records) the getters answer the
// defaults below and the setters do nothing. User-interface thread only.
#pragma once

#include <cstdint>

#include "PointerArrayManagerT.h"
#include "StrStore.h"

class InserterClass;

namespace KyTagSettings {

// prgconfigclass::flags40: tags are inserted in upper case.
inline constexpr uint32_t ConfigFlags40InsertUppercase = 0x400;
// interfaceclass::flags3: typing ">" types the end tag.
inline constexpr uint32_t Flags3AutoTypeEndTags = 0x400;
// interfaceclass::flags3: Ctrl+B and Ctrl+I insert strong and em.
inline constexpr uint32_t Flags3StrongAndEm = 0x4000000;
// interfaceclass::flags4: typing "/" after "<" completes the end tag.
inline constexpr uint32_t Flags4AutoCompleteEndTags = 0x10000000;
// interfaceclass::flags4: indenting a selection aligns to the lines above.
inline constexpr uint32_t Flags4SmartIndent = 0x4000000;
// interfaceclass::flags40: Tab on a selection puts a tab character before each line.
inline constexpr uint32_t Flags40UseTabCharacter = 0x20000000;
// interfaceclass::tipFlags: the F4 tip may still be offered.
inline constexpr uint32_t TipFlagRepeatLast = 0x4000000;

bool insertUppercase();
bool autoTypeEndTags();
bool autoCompleteEndTags();
bool smartIndent();
bool useTabCharacter();
bool repeatTipAllowed();
void clearRepeatTip();

// Whether the program object and its interface record exist.
bool hasInterfaceRecord();
// interfaceclass::textInserterFlags (default 0xFFD); the setter does nothing without the record.
uint32_t textInserterFlags();
void setTextInserterFlags(uint32_t flags);
// The run-time state's five inserters, or null.
PointerArrayManagerT<InserterClass>* inserters();

// Whether the editor's engine configuration is loaded (its handle is 0 or more).
bool engineConfigurationLoaded();
// The editor's engine configuration, loaded first when needed; -1 without one.
int64_t engineConfiguration();
// The application-data folder and the installation folder (empty without a program object).
StrStore appDataFolder();
StrStore installFolder();

}  // namespace KyTagSettings
