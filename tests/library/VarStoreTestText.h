// Texts of strings and typed values for the VarStore tests.
#pragma once

#include <string>

#include "VarStore.h"

inline std::u16string txt(const StrStore* s)
{
    return s ? std::u16string(s->c_str(), s->length) : u"<null>";
}

// The printing form.
inline std::u16string P(const VarStore& v)
{
    StrStore out;
    out << v;
    return txt(&out);
}
