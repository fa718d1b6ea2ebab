// qmvcmd's lazily bound math functions answer SQLite's SQL math functions as libm does.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <string>

namespace {

// Gives NaN when the expression does not compile, yields no row or is NULL in SQL. NaN is near no
// number, so a function that fails cannot pass the comparison below.
double evaluate(sqlite3* db, const std::string& expression)
{
    sqlite3_stmt* s = nullptr;
    // An ASSERT macro cannot be used in a function that returns a value, so the code goes on and
    // tests s before stepping.
    EXPECT_EQ(sqlite3_prepare_v2(db, ("SELECT " + expression).c_str(), -1, &s, nullptr), SQLITE_OK) << expression;
    double value = std::nan("");
    if (s && sqlite3_step(s) == SQLITE_ROW)
        value = sqlite3_column_type(s, 0) == SQLITE_NULL ? std::nan("") : sqlite3_column_double(s, 0);
    // sqlite3_finalize accepts a null statement, so a failed prepare needs no branch of its own.
    sqlite3_finalize(s);
    return value;
}

}  // namespace

TEST(LazyMathFunctions, SqlMathFunctionsGiveLibmResults)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // Two-argument functions in both orders: a swapped pair of arguments shows.
    const struct {
        const char* expression;
        double expected;
    } cases[] = {
        {"sin(0.5)", 0.479425538604203},        {"cos(0.5)", 0.8775825618903728},
        {"tan(0.5)", 0.5463024898437905},       {"asin(0.5)", 0.5235987755982989},
        {"acos(0.5)", 1.0471975511965979},      {"atan(0.5)", 0.4636476090008061},
        {"atan2(1, 2)", 0.4636476090008061},    {"atan2(2, 1)", 1.1071487177940904},
        {"sinh(0.5)", 0.5210953054937474},      {"cosh(0.5)", 1.1276259652063807},
        {"tanh(0.5)", 0.46211715726000974},     {"asinh(0.5)", 0.48121182505960347},
        {"acosh(1.5)", 0.9624236501192069},     {"atanh(0.5)", 0.5493061443340549},
        {"exp(1)", 2.718281828459045},          {"ln(2)", 0.6931471805599453},
        {"pow(2, 10)", 1024},                   {"pow(10, 2)", 100},
        {"mod(7, 3)", 1},                       {"mod(3, 7)", 3},
        {"sqrt(2)", 1.4142135623730951},        {"trunc(-2.5)", -2},
    };
    // The tolerance has a relative and a fixed part: about 1e-12 for 1024, and still 2e-15 for
    // results near 1, which leaves room for rounding in the last digits.
    for (const auto& c : cases)
        EXPECT_NEAR(evaluate(db, c.expression), c.expected, 1e-15 * std::fabs(c.expected) + 1e-15) << c.expression;
    // An expression that failed to compile would be NaN too, but evaluate reports that case
    // itself.
    EXPECT_TRUE(std::isnan(evaluate(db, "sqrt(-1)"))) << "NULL, as libm's NaN gives";
    sqlite3_close(db);
}
