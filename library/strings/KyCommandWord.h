// KyCommandWord: the one quoting rule of the editor's command language, so that a word given on a
// command line (a file name, a window name) reaches the command processor as one word, whatever
// it holds.
//
// quote: a word holding a blank, a tab or a double quote (or an empty word) is written between
//        double quotes, each double quote inside doubled; any other word is written as it is.
// next:  takes the next word off the front of a text. White space before the word is skipped; a
//        word ends at the first white space outside double quotes; a double quote opens or closes
//        a quoted part, and two double quotes inside a quoted part stand for one. A text without
//        double quotes therefore splits exactly as StrStore::getNextWord with flags 7 splits it.
//
// quote then next gives back the word unchanged; joining quoted words with blanks gives a line
// that next splits back into those words.
#pragma once

#include <string>
#include <string_view>

#include "StrStore.h"

namespace KyCommandWord {

// The word as it is written on a command line.
std::u16string quote(std::u16string_view word);
// The word between double quotes whatever it holds (each double quote inside doubled): the form
// in which names are handed to the editor.
std::u16string quoteAlways(std::u16string_view word);
// Appends quote(word) to line, after a blank when line is not empty.
void append(std::u16string& line, std::u16string_view word);

// Takes the next word off the front of text (the rest keeps what followed the word, white space
// included); false with word empty when only white space was left.
bool next(std::u16string& text, std::u16string& word);
bool next(StrStore& text, StrStore& word);

}  // namespace KyCommandWord
