// qmvcmd's definitions of the math functions of SQLite's SQL functions (sin(), pow(), ...), bound
// to libm when first called.
//
// Nothing else of qmvcmd calls libm, and the settings store never calls these SQL functions, so a
// run need not load libm.so at all (loading it cost a small validation about 3% of its time).
// Linked into qmvcmd alone, as one of its own objects, so that the linker meets these definitions
// before SQLite's archive asks for them; the other programs load libm anyway. The program does not
// export them (no library it links calls them), so a library loaded later binds to libm's own.
// When libm cannot be loaded they answer NaN, which SQLite turns into NULL.
#include "KyDynLib.h"

// Each math function SQLite calls: X(name, parameters, arguments).
#define QM_LAZY_MATH_FUNCTIONS(X)                                                                    \
    X(acos, (double x), (x)) X(acosh, (double x), (x)) X(asin, (double x), (x))                     \
    X(asinh, (double x), (x)) X(atan, (double x), (x)) X(atan2, (double y, double x), (y, x))       \
    X(atanh, (double x), (x)) X(cos, (double x), (x)) X(cosh, (double x), (x)) X(exp, (double x), (x)) \
    X(fmod, (double x, double y), (x, y)) X(log, (double x), (x)) X(pow, (double x, double y), (x, y)) \
    X(sin, (double x), (x)) X(sinh, (double x), (x)) X(sqrt, (double x), (x)) X(tan, (double x), (x)) \
    X(tanh, (double x), (x)) X(trunc, (double x), (x))

namespace {

struct MathFunctions {
#define QM_MATH_SLOT(name, parameters, arguments) double(*name) parameters;
    QM_LAZY_MATH_FUNCTIONS(QM_MATH_SLOT)
#undef QM_MATH_SLOT
};

const MathFunctions* mathFunctions()
{
    static KyLazyTable<MathFunctions> library("libm.so.6", [](KyLazyLib& lib, MathFunctions& api) {
        bool all = true;
#define QM_MATH_BIND(name, parameters, arguments) all = lib.bind(api.name, #name) && all;
        QM_LAZY_MATH_FUNCTIONS(QM_MATH_BIND)
#undef QM_MATH_BIND
        return all;
    });
    return library.get();
}

}  // namespace

extern "C" {
#define QM_MATH_DEFINE(name, parameters, arguments)                                                  \
    double name parameters                                                                           \
    {                                                                                                \
        const MathFunctions* m = mathFunctions();                                                    \
        return m ? m->name arguments : __builtin_nan("");                                            \
    }
QM_LAZY_MATH_FUNCTIONS(QM_MATH_DEFINE)
#undef QM_MATH_DEFINE
}
