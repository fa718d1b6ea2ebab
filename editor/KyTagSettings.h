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
