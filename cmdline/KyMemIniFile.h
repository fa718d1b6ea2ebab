// The in-memory options file: the whole INI file is read when the object is made, changed in memory
// and written back as a whole by UpdateFile.
//
// Layout: "[section]" lines, each followed by its "name=value" lines. Section and value names
// compare without regard to case. Lines are trimmed on reading, and blank lines and lines starting
// with ";" are dropped. Files are read as UTF-8 (a byte-order mark is skipped; UTF-16 with a mark
// and code page 1252 without valid UTF-8 are read too) and written as UTF-8 without a mark, LF line
// ends, a blank line after each section.
//
// A value that the line form cannot carry unchanged (a line break, white space at either end, or a
// double quote at both ends) is written in double quotes with the escapes \\ \" \r \n \t; a value
// in double quotes that holds only those escapes is read back through them, any other is read as it
// stands.
#pragma once

#include <string>
#include <vector>

class KyMemIniFile {
public:
    // Reads the file; a file that does not exist gives an empty object. Throws Exception when the
    // file exists but cannot be read or is not a regular file (a folder, a pipe, a device).
    explicit KyMemIniFile(const char16_t* fileName);
    KyMemIniFile(const KyMemIniFile&) = delete;
    KyMemIniFile& operator=(const KyMemIniFile&) = delete;

    const std::u16string& FileName() const { return fileName; }

    bool SectionExists(const char16_t* section) const;
    bool ValueExists(const char16_t* section, const char16_t* name) const;

    // Each read gives the default when the value is missing or (for numbers) not a number.
    std::u16string ReadString(const char16_t* section, const char16_t* name, const std::u16string& def) const;
    // Decimal, or hexadecimal after "$" or "0x"; out of range counts as not a number.
    int ReadInteger(const char16_t* section, const char16_t* name, int def) const;
    long long ReadInt64(const char16_t* section, const char16_t* name, long long def) const;
    // A number (non-zero is true), or "true" / "false" in any case.
    bool ReadBool(const char16_t* section, const char16_t* name, bool def) const;
    // "." or "," as the decimal separator.
    double ReadFloat(const char16_t* section, const char16_t* name, double def) const;

    // Writing creates the section and the value when they are missing.
    void WriteString(const char16_t* section, const char16_t* name, const std::u16string& value);
    void WriteInteger(const char16_t* section, const char16_t* name, int value);
    void WriteInt64(const char16_t* section, const char16_t* name, long long value);
    void WriteBool(const char16_t* section, const char16_t* name, bool value);   // "1" / "0"
    // The shortest text that reads back as the same float.
    void WriteFloat(const char16_t* section, const char16_t* name, float value);

    void EraseSection(const char16_t* section);
    // Removes one value from a section.
    void DeleteKey(const char16_t* section, const char16_t* name);

    // The value names of a section, in file order.
    void ReadSection(const char16_t* section, std::vector<std::u16string>& names) const;
    // The stored lines of a section ("name=value"), in file order.
    void ReadSectionValues(const char16_t* section, std::vector<std::u16string>& lines) const;
    void ReadSections(std::vector<std::u16string>& names) const;

    // The file's text as UpdateFile writes it, and replacing the whole content from such a text.
    std::u16string GetText() const;
    void SetText(const std::u16string& text);

    // Writes the whole content to the file through a temporary file renamed over it. Throws
    // Exception, leaving the file as it was, when it cannot be written or is marked read-only.
    void UpdateFile() const;

    static std::u16string formatFloat(float value);

private:
    struct Section {
        std::u16string name;
        std::vector<std::u16string> lines;
    };

    const Section* findSection(const char16_t* section) const;
    Section* findSection(const char16_t* section);
    Section& getOrAddSection(const char16_t* section);
    // Index of the line holding the value, or -1.
    static long long findLine(const Section& section, const char16_t* name);
    bool readRaw(const char16_t* section, const char16_t* name, std::u16string& value) const;

    std::u16string fileName;
    std::vector<Section> sections;
};
