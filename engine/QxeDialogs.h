// The engine's dialogs. They live in a library of their own beside the engine
// (qxevalidatordialogsV220-x64.so, built with Qt), loaded on first use and only in a program that
// runs a Qt application: the engine links nothing of Qt, and qmvcmd never loads it.
#pragma once

#include <cstdint>
#include <string_view>

namespace qxe {

// Asks for the encoding (code page and byte-order mark) and line ends (QXEConvertLineEnd) to
// convert the file to; the values given are the dialog's start. 1 chosen (the values set), 0
// cancelled, -1 no dialog here (no Qt application, not on its thread, no dialog library).
int32_t askConvertFormat(std::u16string_view file, int32_t& codePage, int32_t& byteOrderMark, int32_t& lineEnd);

}  // namespace qxe
