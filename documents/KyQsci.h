// The editor control's headers. They use Qt's "signals" and "slots" keywords, which the system
// builds without (the shared library has members of those names): here they stand for Q_SIGNALS
// and Q_SLOTS while the headers are read, and for nothing afterwards. Include the control's headers
// only through this file.
#pragma once

#include <QObject>

#pragma push_macro("signals")
#pragma push_macro("slots")
#define signals Q_SIGNALS
#define slots Q_SLOTS
#include <Qsci/qscidocument.h>
#include <Qsci/qscilexer.h>
#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerjson.h>
#include <Qsci/qscilexerlua.h>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexerperl.h>
#include <Qsci/qscilexerpython.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qscilexertcl.h>
#include <Qsci/qscilexerxml.h>
#include <Qsci/qsciscintilla.h>
#include <Qsci/qsciscintillabase.h>
#pragma pop_macro("slots")
#pragma pop_macro("signals")
