// The processor's configuration: where the program and its data live, portable mode, and the one
// settings object through which the processor reads and writes its settings.
//
// In portable mode the settings live in an options file ("qmvoptions.ini" beside the program, or
// the file named with -inifile) and the user data in "PortableUserData" beside that file; otherwise
// the settings store and the user's data folder are used. Portable mode is decided once, by
// initialize. The processor writes no debug log and applies no visual style.
#pragma once

#include "KyRegistryIniW.h"
#include "StrStore.h"

class cmdconfigclass {
public:
    // -inifile of the current command-file line, passed on to a started editor; owned, null when none.
    StrStore* commandFileIniFile = nullptr;

    KyRegistryIniW* reg = nullptr;     // the settings object, owned; made by initialize
    unsigned char appDataAvailable = 0;
    StrStore specialFolder;            // the user's data folder (portable: the options file's user data)
    StrStore appDataFolder;            // the program's data folder inside it
    StrStore installFolder;            // the program's folder; the settings may name another

    int portableMode = 0;              // the options file is in use
    StrStore programFolderCopy;        // the program's folder as found from the program file
    StrStore drive;                    // its drive letter and ":" when it starts with one
    StrStore iniFilePath;              // the options file; empty when not portable

    // What initialize looks at: the folder of the program file (empty: the running program's) and
    // the process command line, as one text (set by the entry point before the first initialize).
    StrStore programDirectory;
    StrStore commandLine;

    cmdconfigclass() = default;
    ~cmdconfigclass();
    cmdconfigclass(const cmdconfigclass&) = delete;
    cmdconfigclass& operator=(const cmdconfigclass&) = delete;

    // Finds the folders, decides portable mode and makes the settings object (again, when called
    // a second time). An options file that cannot be used gives the "Turning Portable Mode Off"
    // message; the run then goes on with the settings store and the portable folders.
    void initialize();
    void setPortableMode(bool on) { portableMode = on ? 1 : 0; }

    static constexpr const char16_t* DefaultIniFileName = u"qmvoptions.ini";

private:
    void findIniFile();
    void findUserDataFolder();
};
