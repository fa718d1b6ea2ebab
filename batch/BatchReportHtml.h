// Text helpers shared by the Batch Wizard report writers (BatchReport*.cpp): escaping and the
// href values of the report's own files and of targets. Any thread.
#pragma once

#include "StrStore.h"

class FileStore;

namespace KyBatchReportHtml {

// Appends text with "&", "<", ">" and the double quote escaped.
StrStore& appendEscaped(StrStore& out, const KyStuff::StringBase& text);
// Appends the href of a file of the report named by its file name (relative to the report's
// folder): percent-encoded as a URL path segment, then escaped.
StrStore& appendFileHref(StrStore& out, const KyStuff::StringBase& fileName);
// Appends the href of a target: a path as a "file:///" URL, a URL as the URL serialiser writes it
// (a text that is neither stays as it is), then escaped.
StrStore& appendTargetHref(StrStore& out, const KyStuff::StringBase& target);
// An address the report may write as a live link: a path, or a URL the parser reads whole with a
// port a connection can have. Any other is written as text: as an href it would make the report's
// page invalid ("http://127.0.0.1:99999/").
bool isLinkable(const KyStuff::StringBase& address);

// Moves the lines of from to the end of to as they are (a line feed inside a line stays inside
// it); from is left empty. For stores of whole lines (added with addLine_Raw, or without flags
// leaving a line open), as a report's are.
void moveLines(FileStore& to, FileStore& from);
// A page's lines kept as one text: each line of from, from the first on, followed by the line end
// the page's file is written with; addLinesFromText puts them back as one line that writes the
// same bytes.
constexpr const char16_t* LineEnd = u"\r\n";  // FileStore::writeFile's default
void appendLinesAsText(StrStore& text, const FileStore& from, size_t first);
void addLinesFromText(FileStore& to, const StrStore& text);

}  // namespace KyBatchReportHtml
