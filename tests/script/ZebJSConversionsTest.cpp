/*
 * Checks how script values become numbers, text and type names, and how text travels back into
 * strings, arrays and globals. Most tests are tables of script expressions: Value evaluates one to
 * a raw JS::Value, the conversion under test takes it, and the result is compared with the row.
 * The conversions differ in how they fail, and the tests pin that down: some report the error and
 * leave nothing pending, while others return false with the exception still pending for the
 * caller. The last test runs without the fixture, and so without a context.
 */
#include "script/ZebJSConversions.h"

#include <gtest/gtest.h>
#include <js/CompilationAndEvaluation.h>
#include <js/SourceText.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"

namespace {

class ZebJSConversionsTest : public script_test::ScriptTest {
protected:
    // The value of an expression (evaluated in the global scope).
    JS::Value Value(const char* expression) {
        // Evaluates through the engine directly instead of through the runner, because the tests
        // need the value itself and not its text.
        JS::CompileOptions options(Cx());
        JS::SourceText<mozilla::Utf8Unit> source;
        // Borrowed means the engine does not take ownership of the characters, so the expression
        // has to stay alive until the evaluation is over.
        EXPECT_TRUE(source.init(Cx(), expression, std::strlen(expression), JS::SourceOwnership::Borrowed));
        JS::RootedValue value(Cx());
        EXPECT_TRUE(JS::Evaluate(Cx(), options, source, &value)) << expression;
        // The value leaves its root here. Callers put it straight into a RootedValue of their own,
        // before anything else can trigger a collection.
        return value;
    }
};

TEST_F(ZebJSConversionsTest, Numbers) {
    struct Row {
        const char* expression;
        double number;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Row rows[] = {
        {"'abc'", 0.0},       {"NaN", 0.0},        {"Infinity", inf},
        {"-Infinity", -inf},  {"'  12.5 '", 12.5}, {"true", 1.0},
        {"null", 0.0},        {"undefined", 0.0},  {"({valueOf() { throw new Error('no'); }})", 0.0},
        {"Symbol('s')", 0.0},
    };
    // NaN comes out as 0, which also covers 'abc' and undefined, while the infinities pass through
    // unchanged. The throwing valueOf and the symbol also give 0, with the exception already dealt
    // with on return.
    for (const Row& row : rows) {
        JS::RootedValue value(Cx(), Value(row.expression));
        EXPECT_EQ(ZebJSValueToNumber(Cx(), value), row.number) << row.expression;
        EXPECT_FALSE(JS_IsExceptionPending(Cx())) << row.expression;
    }
    // The two that threw were reported, not dropped.
    EXPECT_EQ(log.Of("script error").size() + log.Of("error").size(), 2u);
}

TEST_F(ZebJSConversionsTest, IntegersRoundHalfUpAndOutOfRangeValuesWrap) {
    struct Row {
        const char* expression;
        int integer;
    };
    // Halves go towards positive infinity: -10.5 + 0.5 has the floor -10, while -10.6 + 0.5 =
    // -10.1 has the floor -11. Beyond 32 bits the value wraps, so 4294967297, which is 2^32 + 1,
    // becomes 1. NaN and Infinity become 0.
    const Row rows[] = {
        {"10.6", 11}, {"10.5", 11}, {"10.4", 10},    {"-10.5", -10},    {"-10.6", -11},
        {"'7'", 7},   {"NaN", 0},   {"Infinity", 0}, {"4294967297", 1}, {"2147483647", 2147483647},
    };
    for (const Row& row : rows) {
        JS::RootedValue value(Cx(), Value(row.expression));
        // No row expects -99, so a call that returns true without writing its result is noticed.
        int result = -99;
        ASSERT_TRUE(ZebJSValueToInt(Cx(), value, result)) << row.expression;
        EXPECT_EQ(result, row.integer) << row.expression;
    }
    JS::RootedValue throwing(Cx(), Value("({valueOf() { throw 1; }})"));
    int result = 0;
    // Unlike ZebJSValueToNumber, this conversion leaves the exception pending and makes the caller
    // responsible for it, which is why the test clears it.
    EXPECT_FALSE(ZebJSValueToInt(Cx(), throwing, result));
    EXPECT_TRUE(JS_IsExceptionPending(Cx()));
    JS_ClearPendingException(Cx());
}

TEST_F(ZebJSConversionsTest, PositionsAndSizesStayWithinWhatDrawingCanAddUp) {
    struct Row {
        const char* expression;
        int integer;
    };
    // Out-of-range values stop at the limit with their sign kept instead of wrapping: 2147483648
    // gives the positive limit. Infinity also gives the limit here, where ZebJSValueToInt gives 0.
    // NaN and text that is not a number are still 0.
    const Row rows[] = {
        {"10.5", 11},
        {"-3", -3},
        {"NaN", 0},
        {"'x'", 0},
        {"16777216", 16777216},
        {"2147483648", kZebJSMaxMagnitude},
        {"-1e300", -kZebJSMaxMagnitude},
        {"Infinity", kZebJSMaxMagnitude},
        {"-2147483648", -kZebJSMaxMagnitude},
    };
    for (const Row& row : rows) {
        JS::RootedValue value(Cx(), Value(row.expression));
        int result = -99;
        ASSERT_TRUE(ZebJSValueToBoundedInt(Cx(), value, result)) << row.expression;
        EXPECT_EQ(result, row.integer) << row.expression;
    }
}

TEST_F(ZebJSConversionsTest, TypeNames) {
    struct Row {
        const char* expression;
        const char* name;
    };
    // Objects are named by their class with a capital letter, functions included; primitives get
    // the lower-case word that typeof uses, so null is "object" and {} is "Object".
    const Row rows[] = {
        {"[]", "Array"},
        {"({})", "Object"},
        {"makeWindow()", "Window"},
        {"makeImage()", "Image"},
        {"(function(){})", "Function"},
        {"null", "object"},
        {"undefined", "undefined"},
        {"1.5", "number"},
        {"'s'", "string"},
        {"true", "boolean"},
        {"Symbol()", "symbol"},
        {"10n", "bigint"},
    };
    for (const Row& row : rows) {
        JS::RootedValue value(Cx(), Value(row.expression));
        EXPECT_EQ(ZebJSTypeName(Cx(), value).ToStdString(), row.name) << row.expression;
    }
}

TEST_F(ZebJSConversionsTest, TextCrossesTheBorderAsUtf8AndLoneSurrogatesBecomeReplacements) {
    // The doubled backslashes leave the escapes to the script parser: a, a lone high surrogate, b,
    // é and a complete surrogate pair.
    JS::RootedValue value(Cx(), Value("'a\\uD800b\\u00e9\\uD83D\\uDE00'"));
    QZString text;
    ASSERT_TRUE(ZebJSValueToText(Cx(), value, text));
    // The literal is split before the b because b is a hex digit and would otherwise be read as
    // part of the \xBD escape.
    EXPECT_EQ(text.ToStdString(),
              "a\xEF\xBF\xBD"
              "b\xC3\xA9\xF0\x9F\x98\x80");

    JS::RootedValue back(Cx());
    ASSERT_TRUE(ZebJSStringValue(Cx(), QZString("\xC3\xA9\xF0\x9F\x98\x80"), &back));
    ASSERT_TRUE(back.isString());
    // The é takes one unit and the character outside the basic plane takes two, so six UTF-8 bytes
    // become three units.
    EXPECT_EQ(JS_GetStringLength(back.toString()), 3u);  // UTF-16 units
    ASSERT_TRUE(ZebJSStringValueFromText(Cx(), nullptr, &back));
    EXPECT_EQ(JS_GetStringLength(back.toString()), 0u);

    // A lone low surrogate, a valid pair and a high surrogate at the very end: the two strays
    // become replacements and the pair becomes one four-byte character.
    const char16_t units[] = {u'x', 0xDC00, 0xD83D, 0xDE00, 0xD800};
    EXPECT_EQ(ZebJSUtf16ToText(units, 5).ToStdString(), "x\xEF\xBF\xBD\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

TEST_F(ZebJSConversionsTest, StringArrays) {
    JS::RootedValue array(Cx());
    ASSERT_TRUE(ZebJSNewStringArray(Cx(), {QZString("a"), QZString(""), QZString("\xC3\xA9")}, &array));
    JS::RootedObject object(Cx(), &array.toObject());
    JS::RootedObject global(Cx(), Host().GetGlobal());
    // Makes the array reachable by name, so that scripts can inspect and change the same object
    // the C++ calls work on.
    ASSERT_TRUE(JS_DefineProperty(Cx(), global, "texts", array, 0));
    EXPECT_EQ(Eval("texts.length + ':' + texts.join('|')"), "3:a||\xC3\xA9");

    // Writing index 4 of a three-element array leaves index 3 as a hole, which the reads below
    // rely on.
    ASSERT_TRUE(ZebJSSetArrayElementText(Cx(), object, 4, QZString("e")));
    QZString text("stale");
    EXPECT_TRUE(ZebJSGetArrayElementText(Cx(), object, 0, text));
    EXPECT_EQ(text.ToStdString(), "a");
    // A missing element also empties the output, so the "a" from the previous read does not
    // linger.
    EXPECT_FALSE(ZebJSGetArrayElementText(Cx(), object, 3, text));  // a hole
    EXPECT_TRUE(text.IsEmpty());
    ZebJSArrayElementText(text, Cx(), object, 4);
    EXPECT_EQ(text.ToStdString(), "e");

    // An element whose getter throws reads as missing; the error is logged and nothing is pending.
    EXPECT_TRUE(Run("Object.defineProperty(texts, 5, {get() { throw new Error('getter'); }});"));
    EXPECT_FALSE(ZebJSGetArrayElementText(Cx(), object, 5, text));
    EXPECT_FALSE(JS_IsExceptionPending(Cx()));
    EXPECT_EQ(log.Of("script error").size(), 1u);
}

TEST_F(ZebJSConversionsTest, GlobalStringsAreAssignedWhereTheGlobalHasTheNameAndDefinedElsewhere) {
    EXPECT_TRUE(Run("var declared; function fn() {}"));
    EXPECT_EQ(ZebJSSetGlobalString("declared", QZString("one")), 0);
    EXPECT_EQ(ZebJSSetGlobalString("fresh", QZString("two")), 0);
    // A function declaration does not protect its name: the string replaces the function.
    EXPECT_EQ(ZebJSSetGlobalString("fn", QZString("three")), 0);
    EXPECT_EQ(ZebJSSetGlobalString("\xC3\xA9t\xC3\xA9", QZString("four")), 0);
    EXPECT_EQ(Eval("[declared, fresh, fn, globalThis['\\u00e9t\\u00e9']].join()"), "one,two,three,four");
    EXPECT_TRUE(Run("Object.defineProperty(globalThis, 'fixed', {value: 'x', writable: false})"));
    // A read-only global gives 1 and keeps its old value.
    EXPECT_EQ(ZebJSSetGlobalString("fixed", QZString("y")), 1);
    EXPECT_EQ(Eval("fixed"), "x");
    EXPECT_EQ(ZebJSSetGlobalString(nullptr, QZString("y")), 1);
}

TEST(ZebJSConversionsWithoutContextTest, GlobalStringsNeedAContext) {
    EXPECT_EQ(ZebJSSetGlobalString("x", QZString("y")), 1);
}

}  // namespace
